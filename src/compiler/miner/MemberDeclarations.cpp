// One member declaration at a time: methods with their Handles and Implements clauses, Declares,
// properties with their accessors, events, delegates, constants, enumeration members, structure
// fields, generic parameters, aggregation, and the variables of the top level.
#include "compiler/lexer/Lexer.h"
#include "compiler/miner/DeclarationReader.h"

namespace korvel {

namespace {

// The keywords after End that close a block other than a method body's own.
bool ClosesAnotherBlock(int32_t token) {
  return token == token::Sub || token == token::Function || token == token::Class ||
         token == token::Interface || token == token::Module;
}

}  // namespace

// Moves to the next token and leaves the name itself current, so callers step past it. Any other
// token is reported and gives an empty name instead of stopping the read.
KORVstring DeclarationReader::ParseMethodName() {
  // A method may be named Property.
  if (NextToken() == token::Property) return KORVstring("Property");
  if (mToken == token::IDENTIFIER) return TokenText();
  ReportDeclarationError();
  return {};
}

// Entered on Sub or Function; ends on the first token after the clauses it read. The result is
// never null, even when the name could not be read. With an owner and without shared, self is
// parameter 0 and the first written parameter is 1.
std::unique_ptr<MethodSymbol> DeclarationReader::ParseMethodDeclaration(MemberSymbol* owner,
                                                                        bool shared) {
  auto method = std::make_unique<MethodSymbol>(ParseMethodName());
  NextToken();
  if (AtWord("Alias")) {
    if (NextToken() == token::STRING_LITERAL) method->SetAlias(TokenValue().String());
    NextToken();
  }
  if (owner && !shared) method->AddParameter(MakeImplicitSelfParameter());
  if (mToken == '(') {
    ParseParameterList(*method);
    if (mToken == ')') NextToken();
  }
  method->SetReturnType(ParseOptionalAsClause());

  // The class keeps records of what its methods handle and implement, so a method that cannot be
  // declared leaves none.
  auto* ownerClass = owner && owner->IsA(Symbol::kClass) && Readable(*method)
                         ? static_cast<ClassSymbol*>(owner)
                         : nullptr;
  if (ownerClass) {
    if (mToken == token::Handles) {
      ParseHandlesClause(*method, *ownerClass);
      NextToken();
    }
    if (mToken == token::Implements) ParseImplementsClause(*method, *ownerClass);
  }
  return method;
}

std::unique_ptr<MethodSymbol> DeclarationReader::ParseMethodBlock(MemberSymbol* owner,
                                                                  bool shared) {
  // Kept now because reading the declaration moves mToken on, and the body must end with the word
  // that opened it: a Sub with End Sub.
  const int32_t kind = mToken;
  std::unique_ptr<MethodSymbol> method = ParseMethodDeclaration(owner, shared);
  SkipMethodBody(kind);
  return method;
}

// Handles Click records "Click", while Handles Event records the method's own name; any other
// token records an empty event name. The owner's record is given the method's address, which does
// not change when the unique_ptr is passed on to the caller.
void DeclarationReader::ParseHandlesClause(MethodSymbol& method, ClassSymbol& owner) {
  KORVstring event;
  if (NextToken() == token::IDENTIFIER) {
    event = TokenText();
  } else if (mToken == token::Event) {
    event = method.Name();
  }
  owner.AddHandledEvent(std::make_unique<HandledEvent>(event, &method));
  method.SetHandledEventName(event);
}

// Each name is split at its last dot, since the interface itself may be qualified:
// "Shapes.IDrawable.Draw" has lastDot 16, giving the interface "Shapes.IDrawable" and the method
// "Draw". ParseTypeName starts from the Implements keyword or the comma, which is why the loop
// itself never advances.
void DeclarationReader::ParseImplementsClause(MethodSymbol& method, ClassSymbol& owner) {
  do {
    KORVstring name = ParseTypeName();
    int32_t lastDot = -1;
    for (int32_t i = 0; i < name.Length(); ++i) {
      if (name[i] == '.') lastDot = i;
    }
    // No dot (-1), a leading dot (0) or a trailing dot leaves the interface or the method part
    // empty, so the clause ends here; records added for earlier names stay.
    if (lastDot <= 0 || lastDot == name.Length() - 1) return;
    IRDataType interface = TypeFromName(name.Left(lastDot));
    owner.AddImplementedMethod(
        std::make_shared<ImplementedMethod>(interface, name.Mid(lastDot + 1), &method));
  } while (mToken == ',');
}

// Looks only at End and the token after it. In a Sub, End If matches neither the kind nor another
// block and the scan goes on, whereas End Function or End Class is reported and stops it. The
// token after End stays current on return; ParsePropertyBlockDeclaration tests it to learn how the
// body ended.
void DeclarationReader::SkipMethodBody(int32_t kind) {
  for (;;) {
    NextToken();
    if (mToken == token::EndOfInput) {
      ReportDeclarationError();
      return;
    }
    if (mToken != token::End) continue;
    NextToken();
    if (mToken == kind) return;
    if (ClosesAnotherBlock(mToken)) {
      ReportDeclarationError();
      return;
    }
    if (mToken == token::EndOfInput) {
      ReportDeclarationError();
      return;
    }
  }
}

std::unique_ptr<MethodSymbol> DeclarationReader::ParseExternalDeclaration(bool soft) {
  int32_t kind = NextToken();
  if (kind != token::Sub && kind != token::Function)
    return std::make_unique<MethodSymbol>(KORVstring());

  auto method = std::make_unique<MethodSymbol>(ParseDeclarationName());
  KORVstring linkText = method->Name();
  method->SetExternal(true);
  method->MarkAsDeclare();
  if (soft) method->SetDispatchMethod(MethodSymbol::WeakLinked);

  if (NextToken() == token::Lib) {
    std::unique_ptr<ConstantTerm> library = ParseConstantAssignment();
    if (library) method->SetLibrary(std::move(library));
  }
  if (AtWord("Alias") || AtWord("Selector")) {
    if (TokenText() == "Selector") method->SetDispatchMethod(MethodSymbol::ObjCMessage);
    if (NextToken() == token::STRING_LITERAL) linkText = TokenValue().String();
    NextToken();
  }
  if (mToken == '(') {
    ParseParameterList(*method);
    if (kind == token::Function && mToken == ')') NextToken();
  }
  if (kind == token::Function) method->SetReturnType(ParseOptionalAsClause());

  if (method->GetDispatchMethod() == MethodSymbol::ObjCMessage) {
    auto selector = std::make_unique<ParameterSymbol>(KORVstring("_sel"));
    selector->SetType(IRDataType(kPtrType));
    selector->SetParameterKind(ParameterSymbol::kOptional);
    // The _sel parameter goes in at index 1, or at index 2 when the link text starts with '#'.
    // With two written parameters and no '#', skipped is 0, 2 > 0 holds and the index is 1. The
    // comparison keeps the index within the count: a declaration with no more than skipped
    // parameters gets _sel at the end.
    uint32_t skipped = linkText.Length() > 0 && linkText[0] == '#' ? 1 : 0;
    if (method->CountParameters() > skipped) {
      method->InsertParameter(skipped + 1, std::move(selector));
    } else {
      method->AddParameter(std::move(selector));
    }
  }
  if (!linkText.IsEmpty()) method->SetLinkName(linkText);
  return method;
}

std::unique_ptr<PropertySymbol> DeclarationReader::ParsePropertyDeclaration() {
  auto property = std::make_unique<PropertySymbol>(DeclaredNameText());
  int32_t dimensions = 0;
  if (NextToken() == '(') {
    dimensions = CountBoundsDimensions();
    if (mToken == ')') NextToken();
  }
  if (mToken == token::As) property->SetType(ArrayOf(ParseVariableType(), dimensions));
  if (mToken == '=' || mToken == token::ASSIGN) {
    std::unique_ptr<ConstantTerm> value = ParseConstantAssignment();
    if (value) property->SetInitialValue(std::move(value));
  }
  return property;
}

std::unique_ptr<PropertySymbol> DeclarationReader::ParsePropertyBlockDeclaration(
    ClassSymbol* ownerClass, ModuleSymbol* ownerModule, bool shared) {
  KV_CHECK(ownerClass || ownerModule);
  auto property = std::make_unique<PropertySymbol>(ParseDeclarationName());
  property->mCustomAccessors = true;
  // The type has to be known before the accessors are read: the getter copies it as its return
  // type and the setter as the type of its value parameter.
  if (NextToken() == token::As) property->SetType(ParseTypeSpecification());

  // As the grammar reads the block: a line that opens with a word opens an accessor of that kind,
  // whose body runs to an End line with a word; only Get and Set declare one. Between accessors
  // the grammar reads no End line but End Property, and no text after one.
  for (SkipLineTokens();; SkipLineTokens()) {
    switch (NextToken()) {
      case token::EndOfInput: return property;
      case token::End:
        if (NextToken() != token::Property) ReportDeclarationError();
        return property;
      case token::IDENTIFIER:
        if (AtWord("Get")) {
          property->SetGetter(
              ParseAccessorDeclaration(*property, false, ownerClass, ownerModule, shared));
        } else if (AtWord("Set")) {
          property->SetSetter(
              ParseAccessorDeclaration(*property, true, ownerClass, ownerModule, shared));
        } else {
          SkipMethodBody(token::IDENTIFIER);
        }
        // A body that another block's End closed was reported, and ends the property too.
        if (ClosesAnotherBlock(mToken)) return property;
        break;
      default: break;
    }
  }
}

// Parameter order is fixed: self, selector, then value. An unshared class setter therefore has
// three and its getter two, while in a module or when shared the setter has only value and the
// getter none. The container owns the accessor; the property is only handed the returned pointer.
MethodSymbol* DeclarationReader::ParseAccessorDeclaration(PropertySymbol& property, bool setter,
                                                          ClassSymbol* ownerClass,
                                                          ModuleSymbol* ownerModule, bool shared) {
  auto accessor =
      std::make_unique<MethodSymbol>(QualifiedName(property.Name(), setter ? "Set" : "Get"));
  if (!setter) accessor->SetReturnType(property.GetType());
  if (ownerClass && !shared) {
    accessor->AddParameter(MakeImplicitSelfParameter());
    auto selector = std::make_unique<ParameterSymbol>(WellKnownName(KnownName::Selector));
    selector->SetType(IRDataType(kSInt32Type));
    accessor->AddParameter(std::move(selector));
  }
  if (setter) {
    auto value = std::make_unique<ParameterSymbol>(KORVstring("value"));
    value->SetType(property.GetType());
    accessor->AddParameter(std::move(value));
  }
  accessor->SetScope(MemberSymbol::kPrivate);
  accessor->SetDispatchMethod(MethodSymbol::Normal);

  MethodSymbol* added = accessor.get();
  if (ownerClass) {
    ownerClass->AddMethod(std::move(accessor));
  } else {
    KV_ASSERT(ownerModule);
    ownerModule->AddMethod(std::move(accessor));
  }
  // Get and Set reach this code as identifiers, so the body ends at End followed by an identifier.
  // The accessor is already in its container and stays declared even if the body is cut short.
  SkipMethodBody(token::IDENTIFIER);
  return added;
}

std::unique_ptr<MethodSymbol> DeclarationReader::ParseEventDeclaration() {
  auto event = std::make_unique<MethodSymbol>(ParseDeclarationName());
  event->AddParameter(MakeImplicitSelfParameter());
  event->SetDispatchMethod(MethodSymbol::Event);
  if (NextToken() == '(') {
    ParseParameterList(*event);
    if (mToken == ')') NextToken();
  }
  event->SetReturnType(ParseOptionalAsClause());
  return event;
}

// Entered on the token before Sub or Function. The line is taken right after the name, because the
// DelegateSymbol is made only once the whole signature has been read.
std::unique_ptr<DelegateSymbol> DeclarationReader::ParseDelegateDeclaration() {
  NextToken();
  KORVstring name = ParseMethodName();
  int32_t line = CurrentTokenLine();
  MethodSymbol signature{KORVstring()};
  if (NextToken() == '(') {
    ParseParameterList(signature);
    if (mToken == ')') NextToken();
  }
  signature.SetReturnType(ParseOptionalAsClause());
  auto delegate = std::make_unique<DelegateSymbol>(name, signature);
  // Invoke takes plain parameters; the roles and kinds as written stay for the grammar's action,
  // which refuses any but the plain ones.
  MethodSymbol* invoke = delegate->GetInvokeMethod();
  for (uint32_t index = 0; index < signature.CountParameters(); ++index) {
    const ParameterSymbol* written = signature.GetParameter(index);
    // Invoke has one more parameter in front, so written parameter 0 is Invoke's 1, and 1 is its
    // 2.
    ParameterSymbol* copied = invoke->GetParameter(index + 1);
    if (!copied) break;
    copied->SetRole(written->GetRole());
    copied->SetParameterKind(written->GetParameterKind());
  }
  delegate->SetLine(line);
  return delegate;
}

// The symbol comes back on every path, but without a value when the assignment is absent or cannot
// be read. Without As the value is stored just as it was read.
std::unique_ptr<ConstantSymbol> DeclarationReader::ParseConstantDeclaration() {
  auto constant = std::make_unique<ConstantSymbol>(ParseDeclarationName());
  IRDataType declared;
  if (NextToken() == token::As) {
    if (NextToken() == token::IDENTIFIER) {
      declared = TypeFromName(TokenText());
      NextToken();
    }
  }
  if (mToken != '=' && mToken != token::ASSIGN) {
    ReportDeclarationError();
    return constant;
  }
  std::unique_ptr<ConstantTerm> value = ParseConstantAssignment();
  if (!value) {
    ReportDeclarationError();
  } else if (declared.IsNoType()) {
    constant->SetValue(std::move(value));
  } else {
    SetValueFromImplicitType(constant.get(), value.get(), declared);
  }
  return constant;
}

std::unique_ptr<ConstantSymbol> DeclarationReader::ParseEnumValue(EnumSymbol& enumeration) {
  auto constant = std::make_unique<ConstantSymbol>(TokenText());
  // Members of such an enumeration carry no value, a case ConstantResolverVisitor::ResolveName
  // expects. The current token is still the name here, whereas the paths below move past it.
  if (!enumeration.InstanceType().IsInteger()) return constant;
  if (NextToken() == '=' || mToken == token::ASSIGN) {
    std::unique_ptr<ConstantTerm> value = ParseConstantAssignment();
    if (!value) {
      ReportDeclarationError();
      return nullptr;
    }
    constant->SetValue(std::move(value));
  } else {
    // Worked out from the enumeration alone, so earlier members must have been added to it before
    // this one is read.
    constant->SetValue(MakeNextEnumValue(&enumeration));
  }
  return constant;
}

struct DeclarationReader::StructureField {
  bool isArray = false;
  int32_t count = 0;
  IRDataType type;
  int32_t fixedSize = 0;
};

DeclarationReader::StructureField DeclarationReader::ParseStructureField() {
  // A count or size that does not fit 32 bits is refused, not cut.
  auto literalValue = [&] {
    IRDataType type = TokenType();
    int32_t value = type.StorageSize() == 4 ? TokenValue().SInt32() : 0;
    // A UInt32 literal above 2147483647 turns negative when read as signed: 3000000000 reads as
    // -1294967296. It is reported and counts as 0, as does a literal of another width.
    if (type.StorageSize() != 4 || (type.GetMainType() == kUInt32Type && value < 0)) {
      ReportDeclarationError();
      value = 0;
    }
    NextToken();
    return value;
  };

  StructureField field;
  if (NextToken() == '(') {
    field.isArray = true;
    bool negated = NextToken() == '-';
    if (negated) NextToken();
    if (mToken == token::INTEGER_LITERAL) {
      int32_t count = literalValue();
      // Subtracting as unsigned is defined for every bit pattern, where negating the smallest
      // int32 would overflow. For (-1), 0 - 1 wraps to 4294967295 and converts back to -1, the
      // same count as for empty parentheses.
      field.count = negated ? static_cast<int32_t>(0 - static_cast<uint32_t>(count)) : count;
    } else {
      field.count = -1;
    }
    if (mToken == ')') NextToken();
  }
  if (mToken == token::As) field.type = ParseTypeSpecification();
  if (mToken == '*' && NextToken() == token::INTEGER_LITERAL) field.fixedSize = literalValue();
  return field;
}

void DeclarationReader::CreateStructureFieldDeclaration(StructureSymbol& structure) {
  auto field = std::make_unique<FieldSymbol>(TokenText());
  StructureField shape = ParseStructureField();
  if (shape.isArray) {
    field->SetType(ArrayOf(shape.type, 1));
    field->mUpperBound = shape.count;
  } else {
    field->SetType(shape.type);
  }
  field->mStringLength = static_cast<uint32_t>(shape.fixedSize);
  structure.AddField(std::move(field));
}

// Reads Of T or Of (K, V). Each name is added to the owner as a type of its own. The short form
// ends past the name, the list form on the first token that is neither a name nor a comma,
// normally the closing parenthesis.
void DeclarationReader::ParseGenericTypeDeclaration(MemberSymbol& owner) {
  if (NextToken() != token::Of) return;
  if (NextToken() == token::IDENTIFIER) {
    owner.AddType(std::make_unique<GenericParameterSymbol>(TokenText()));
    NextToken();
    return;
  }
  if (mToken != '(') return;
  for (NextToken(); mToken == token::IDENTIFIER || mToken == ','; NextToken()) {
    if (mToken == token::IDENTIFIER)
      owner.AddType(std::make_unique<GenericParameterSymbol>(TokenText()));
  }
}

void DeclarationReader::ParseAggregatesClause(InterfaceSymbol& interface) {
  do {
    interface.AddAggregate(ParseTypeSpecification());
  } while (mToken == ',');
}

void DeclarationReader::ParseTopLevelVariableDeclarations(UnitSymbol& unit) {
  struct Name {
    KORVstring text;
    int32_t line;
    int32_t dimensions;
  };
  std::vector<Name> names;
  NextToken();
  // In "a, b(3) As Integer, c As String", a and b wait until the first As and both take Integer, b
  // with its dimension; the list is then cleared so that c alone takes String. Names still waiting
  // when the statement ends are not declared.
  for (;;) {
    switch (mToken) {
      case token::IDENTIFIER:
        names.push_back({TokenText(), CurrentTokenLine(), 0});
        NextToken();
        continue;
      case '(':
        if (names.empty()) {
          SkipBalanced();
        } else {
          names.back().dimensions = CountBoundsDimensions();
        }
        if (mToken != ')') continue;
        NextToken();
        continue;
      case ',': NextToken(); continue;
      case token::As: {
        IRDataType type = ParseVariableType();
        for (const Name& name : names) {
          auto property = std::make_unique<PropertySymbol>(name.text);
          property->SetLine(name.line);
          property->SetType(ArrayOf(type, name.dimensions));
          unit.AddProperty(std::move(property));
        }
        names.clear();
        if (mToken == '=' || mToken == token::ASSIGN) SkipInitialValue();
        if (mToken == token::EOL) return;
        continue;
      }
      default:
        if (!AtDeclaredName()) return;
        names.push_back({DeclaredNameText(), CurrentTokenLine(), 0});
        NextToken();
        continue;
    }
  }
}

// Takes attributes, scope and Shared in that order, each optional, and ends on the token after
// them. Private Shared gives kPrivate with shared true; in Shared Private the second word stays
// current, and ExtractMethod then answers null.
int32_t DeclarationReader::ParseHostPrefix(PendingAttributes& attributes, bool& shared) {
  int32_t scope = MemberSymbol::kPublic;
  if (NextToken() == token::Attributes) {
    attributes = ParseAttributeList();
    NextToken();
  }
  if (mToken == token::Protected) scope = MemberSymbol::kProtected;
  if (mToken == token::Private) scope = MemberSymbol::kPrivate;
  if (mToken == token::Public || mToken == token::Protected || mToken == token::Private)
    NextToken();
  shared = mToken == token::Shared;
  if (shared) {
    // ExtractProperty does not use the flag itself, so this attribute is what carries it into the
    // property.
    attributes.Add(std::make_unique<Attribute>(WellKnownName(KnownName::Shared)));
    NextToken();
  }
  return scope;
}

// Reads a declaration without a body. A class owner receives the records of Handles and Implements
// during the parse, before the caller has the method.
std::unique_ptr<MethodSymbol> DeclarationReader::ExtractMethod(MemberSymbol* owner) {
  PendingAttributes attributes;
  bool shared = false;
  int32_t scope = ParseHostPrefix(attributes, shared);
  if (mToken != token::Sub && mToken != token::Function) return nullptr;
  std::unique_ptr<MethodSymbol> method = ParseMethodDeclaration(owner, shared);
  method->SetScope(scope);
  attributes.DrainInto(*method);
  return method;
}

std::unique_ptr<PropertySymbol> DeclarationReader::ExtractProperty() {
  PendingAttributes attributes;
  bool shared = false;
  int32_t scope = ParseHostPrefix(attributes, shared);
  if (mToken == token::Dim) NextToken();
  if (mToken != token::IDENTIFIER) return nullptr;
  std::unique_ptr<PropertySymbol> property = ParsePropertyDeclaration();
  attributes.DrainInto(*property);
  property->SetScope(scope);
  return property;
}

}  // namespace korvel
