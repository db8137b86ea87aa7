// The blocks of the declaration pass: the top level, and the bodies of classes, interfaces,
// modules, structures and enumerations, with the scope words, Shared, Soft and pending attributes
// that stand before their members.
//
// Two ways of passing over a line stay distinct. The top level reads the tokens of a line it has no
// use for, so that a string literal or a line continuation there is read as such; inside a block
// the rest of such a line is passed over without forming tokens.
#include "compiler/lexer/Lexer.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/DeclarationReader.h"

namespace korvel {

namespace {

// Beyond this, modules nest deeper than the grammar's stack can hold anyway.
constexpr int32_t kMaxModuleDepth = 100;

bool ClosesAnotherBlock(int32_t token, int32_t own) {
  return token != own &&
         (token == token::Sub || token == token::Function || token == token::Class ||
          token == token::Interface || token == token::Module);
}

// The scope of a member, and what else stands before its declaration on its line.
struct StatementState {
  int32_t scope = MemberSymbol::kPublic;
  bool shared = false;
  bool soft = false;
};

// Declares what could be read through the container's add function; what could not was reported,
// and is left out.
template <typename Add, typename Declaration>
void AddIfReadable(MemberSymbol& container, Add add, std::unique_ptr<Declaration> declaration) {
  if (Readable(*declaration)) (container.*add)(std::move(declaration));
}

template <typename Member>
void Declare(Member& member, int32_t scope, PendingAttributes& attributes) {
  member.SetScope(scope);
  attributes.DrainInto(member);
}

}  // namespace

void DeclarationReader::ParseTopLevelDeclarations(UnitSymbol& unit) {
  PendingAttributes attributes;
  for (;;) {
    switch (NextToken()) {
      case token::EndOfInput: return;
      case token::Sub:
      case token::Function: {
        std::unique_ptr<MethodSymbol> method = ParseMethodBlock(nullptr, false);
        attributes.DrainInto(*method);
        AddIfReadable(unit, &MemberSymbol::AddMethod, std::move(method));
        break;
      }
      case token::Dim:
        ParseTopLevelVariableDeclarations(unit);
        SkipLineTokens();
        break;
      case token::Const: {
        std::unique_ptr<ConstantSymbol> constant = ParseConstantDeclaration();
        attributes.DrainInto(*constant);
        AddIfReadable(unit, &MemberSymbol::AddConstant, std::move(constant));
        SkipLineTokens();
        break;
      }
      case token::Class: {
        std::unique_ptr<ClassSymbol> type = ParseClassDeclaration();
        attributes.DrainInto(*type);
        AddIfReadable(unit, &MemberSymbol::AddType, std::move(type));
        break;
      }
      case token::Interface: {
        std::unique_ptr<InterfaceSymbol> type = ParseInterfaceDeclaration();
        attributes.DrainInto(*type);
        AddIfReadable(unit, &MemberSymbol::AddType, std::move(type));
        break;
      }
      case token::Module: {
        std::unique_ptr<ModuleSymbol> module = ParseModuleDeclaration();
        attributes.DrainInto(*module);
        AddIfReadable(unit, &MemberSymbol::AddModule, std::move(module));
        break;
      }
      case token::Attributes: attributes = ParseAttributeList(); break;
      default: SkipLineTokens(); break;
    }
    // An attribute list belongs to a declaration on its own line; a variable takes none.
    if (mToken == token::EOL) attributes.Drop();
  }
}

std::unique_ptr<ClassSymbol> DeclarationReader::ParseClassDeclaration() {
  auto type = std::make_unique<ClassSymbol>(ParseDeclarationName());
  ParseGenericTypeDeclaration(*type);
  // Inherits and Implements belong on lines of their own.
  SkipLineText();

  PendingAttributes attributes;
  StatementState statement;
  // A member read on this line, given its scope and the attributes that stand before it.
  const auto declared = [&](auto member) {
    Declare(*member, statement.scope, attributes);
    return member;
  };
  for (;;) {
    switch (NextToken()) {
      case token::EndOfInput: ReportDeclarationError(); return type;
      case token::EOL: statement = {}; continue;
      case token::Public:
      case token::Global:
        // Global is no scope of a class member; the grammar reports it.
        statement.scope = MemberSymbol::kPublic;
        continue;
      case token::Protected: statement.scope = MemberSymbol::kProtected; continue;
      case token::Private: statement.scope = MemberSymbol::kPrivate; continue;
      case token::Shared:
        attributes.Add(std::make_unique<Attribute>(WellKnownName(KnownName::Shared)));
        statement.shared = true;
        continue;
      case token::Soft: statement.soft = true; continue;
      case token::Attributes: attributes = ParseAttributeList(); break;
      case token::Sub:
      case token::Function: {
        std::unique_ptr<MethodSymbol> method = ParseMethodBlock(type.get(), statement.shared);
        method->SetScope(statement.scope);
        if (statement.scope != MemberSymbol::kPrivate && method->IsInstanceMethod()) {
          method->SetDispatchMethod(MethodSymbol::Virtual);
        }
        attributes.DrainInto(*method);
        AddIfReadable(*type, &MemberSymbol::AddMethod, std::move(method));
        break;
      }
      case token::Declare:
        AddIfReadable(*type, &MemberSymbol::AddMethod,
                      declared(ParseExternalDeclaration(statement.soft)));
        SkipLineText();
        break;
      case token::Property:
        AddIfReadable(
            *type, &MemberSymbol::AddProperty,
            declared(ParsePropertyBlockDeclaration(type.get(), nullptr, statement.shared)));
        break;
      case token::Dim:
        NextToken();
        if (!AtDeclaredName()) {
          SkipLineText();
          break;
        }
        [[fallthrough]];
      case token::IDENTIFIER:
      case token::Catch:
      case token::Each:
      case token::Finally:
      case token::In:
      case token::Lib:
      case token::Super:
      case token::Try:
      case token::Call:
      case token::AddressOf:
      case token::WeakAddressOf:
        AddIfReadable(*type, &MemberSymbol::AddProperty, declared(ParsePropertyDeclaration()));
        SkipLineText();
        break;
      case token::Const:
        AddIfReadable(*type, &MemberSymbol::AddConstant, declared(ParseConstantDeclaration()));
        SkipLineText();
        break;
      case token::Event: {
        std::unique_ptr<MethodSymbol> event = ParseEventDeclaration();
        // Events are raised by their own class only, whatever scope is written.
        Declare(*event, MemberSymbol::kPrivate, attributes);
        AddIfReadable(*type, &MemberSymbol::AddEvent, std::move(event));
        SkipLineText();
        break;
      }
      case token::Delegate:
        AddIfReadable(*type, &MemberSymbol::AddType, declared(ParseDelegateDeclaration()));
        SkipLineText();
        break;
      case token::Structure:
        AddIfReadable(*type, &MemberSymbol::AddType, declared(ParseStructureDeclaration()));
        break;
      case token::Enum:
        AddIfReadable(*type, &MemberSymbol::AddType, declared(ParseEnumDeclaration()));
        break;
      case token::Inherits:
        // A second Inherits line leaves the first superclass; the grammar reports it.
        if (type->GetSuperclass().IsNoType()) {
          type->SetSuperclass(ParseTypeSpecification());
        }
        SkipLineText();
        break;
      case token::Implements:
        ParseImplementsClause(*type);
        SkipLineText();
        break;
      case token::End:
        NextToken();
        if (mToken == token::Class) return type;
        if (ClosesAnotherBlock(mToken, token::Class)) {
          ReportDeclarationError();
          return type;
        }
        SkipLineText();
        break;
      default: SkipLineText(); break;
    }
    if (mAbandoned) return type;
    // A statement ends with its declaration; the next line starts afresh.
    if (mToken == token::EOL) statement = {};
  }
}

void DeclarationReader::ParseImplementsClause(ClassSymbol& type) {
  do {
    IRDataType interface = ParseTypeSpecification();
    if (!interface.IsNoType()) type.AddInterface(interface);
  } while (mToken == ',');
}

std::unique_ptr<InterfaceSymbol> DeclarationReader::ParseInterfaceDeclaration() {
  auto type = std::make_unique<InterfaceSymbol>(ParseDeclarationName());
  ParseGenericTypeDeclaration(*type);
  SkipLineText();
  for (;;) {
    switch (NextToken()) {
      case token::EndOfInput: ReportDeclarationError(); return type;
      case token::EOL: break;
      case token::Sub:
      case token::Function: {
        // An interface method is a prototype alone, with nothing to skip.
        std::unique_ptr<MethodSymbol> method = ParseMethodDeclaration(type.get(), false);
        method->SetDispatchMethod(MethodSymbol::Virtual);
        AddIfReadable(*type, &MemberSymbol::AddMethod, std::move(method));
        SkipLineText();
        break;
      }
      case token::Aggregates:
        ParseAggregatesClause(*type);
        SkipLineText();
        break;
      case token::End:
        NextToken();
        if (mToken == token::Interface) return type;
        if (ClosesAnotherBlock(mToken, token::Interface)) {
          ReportDeclarationError();
          return type;
        }
        SkipLineText();
        break;
      default: SkipLineText(); break;
    }
    if (mAbandoned) return type;
  }
}

std::unique_ptr<ModuleSymbol> DeclarationReader::ParseModuleDeclaration() {
  auto module = std::make_unique<ModuleSymbol>(ParseDeclarationName());
  if (mModuleDepth >= kMaxModuleDepth) {
    Report(ErrorCode::ParserStackOverflow);
    return module;
  }
  ++mModuleDepth;
  ParseModuleBody(*module);
  --mModuleDepth;
  return module;
}

void DeclarationReader::ParseModuleBody(ModuleSymbol& module) {
  PendingAttributes attributes;
  int32_t scope = MemberSymbol::kPublic;
  bool soft = false;
  // A member read on this line, given its scope and the attributes that stand before it.
  const auto declared = [&](auto member) {
    Declare(*member, scope, attributes);
    return member;
  };
  SkipLineText();
  for (;;) {
    switch (NextToken()) {
      case token::EndOfInput: ReportDeclarationError(); return;
      case token::EOL:
      case token::Public:
      case token::Global: scope = MemberSymbol::kPublic; continue;
      case token::Protected: scope = MemberSymbol::kProtected; continue;
      case token::Private: scope = MemberSymbol::kPrivate; continue;
      case token::Shared: continue;
      case token::Soft:
        // Soft holds until a Declare takes it, even across a line end.
        soft = true;
        continue;
      case token::Attributes: attributes = ParseAttributeList(); break;
      case token::Sub:
      case token::Function:
        // Module methods have no implicit self.
        AddIfReadable(module, &MemberSymbol::AddMethod, declared(ParseMethodBlock(nullptr, false)));
        break;
      case token::Declare:
        AddIfReadable(module, &MemberSymbol::AddMethod, declared(ParseExternalDeclaration(soft)));
        soft = false;
        SkipLineText();
        break;
      case token::Property:
        AddIfReadable(module, &MemberSymbol::AddProperty,
                      declared(ParsePropertyBlockDeclaration(nullptr, &module, false)));
        break;
      case token::Dim:
        NextToken();
        if (!AtDeclaredName()) {
          SkipLineText();
          break;
        }
        [[fallthrough]];
      case token::IDENTIFIER:
      case token::Catch:
      case token::Each:
      case token::Finally:
      case token::In:
      case token::Lib:
      case token::Super:
      case token::Try:
      case token::Call:
      case token::AddressOf:
      case token::WeakAddressOf:
        AddIfReadable(module, &MemberSymbol::AddProperty, declared(ParsePropertyDeclaration()));
        SkipLineText();
        break;
      case token::Const:
        AddIfReadable(module, &MemberSymbol::AddConstant, declared(ParseConstantDeclaration()));
        SkipLineText();
        break;
      case token::Class:
        AddIfReadable(module, &MemberSymbol::AddType, declared(ParseClassDeclaration()));
        break;
      case token::Interface:
        AddIfReadable(module, &MemberSymbol::AddType, declared(ParseInterfaceDeclaration()));
        break;
      case token::Structure:
        AddIfReadable(module, &MemberSymbol::AddType, declared(ParseStructureDeclaration()));
        break;
      case token::Enum:
        AddIfReadable(module, &MemberSymbol::AddType, declared(ParseEnumDeclaration()));
        break;
      case token::Delegate:
        AddIfReadable(module, &MemberSymbol::AddType, declared(ParseDelegateDeclaration()));
        SkipLineText();
        break;
      case token::Module:
        AddIfReadable(module, &MemberSymbol::AddModule, declared(ParseModuleDeclaration()));
        break;
      case token::End:
        NextToken();
        if (mToken == token::Module) return;
        if (ClosesAnotherBlock(mToken, token::Module)) {
          ReportDeclarationError();
          return;
        }
        SkipLineText();
        break;
      default:
        SkipLineText();
        soft = false;
        break;
    }
    if (mAbandoned) return;
    if (mToken == token::EOL) scope = MemberSymbol::kPublic;
  }
}

std::unique_ptr<StructureSymbol> DeclarationReader::ParseStructureDeclaration() {
  auto structure = std::make_unique<StructureSymbol>(ParseDeclarationName());
  SkipLineText();
  for (;;) {
    switch (NextToken()) {
      case token::EndOfInput: return structure;
      case token::EOL: break;
      case token::IDENTIFIER:
        CreateStructureFieldDeclaration(*structure);
        SkipLineText();
        break;
      case token::End:
        if (NextToken() == token::Structure) return structure;
        SkipLineText();
        break;
      default: SkipLineText(); break;
    }
  }
}

std::unique_ptr<EnumSymbol> DeclarationReader::ParseEnumDeclaration() {
  auto enumeration = std::make_unique<EnumSymbol>(ParseDeclarationName());
  if (NextToken() == token::As) {
    enumeration->SetUnderlyingType(IRDataType(ParseTypeSpecification().GetMainType()));
  } else {
    enumeration->SetUnderlyingType(IRDataType(kSInt32Type));
  }
  SkipLineText();
  for (;;) {
    switch (NextToken()) {
      case token::EndOfInput: return enumeration;
      case token::EOL: break;
      case token::IDENTIFIER: {
        if (std::unique_ptr<ConstantSymbol> member = ParseEnumValue(*enumeration)) {
          member->SetScope(MemberSymbol::kPublic);
          enumeration->AddConstant(std::move(member));
        }
        SkipLineText();
        break;
      }
      case token::End:
        if (NextToken() == token::Enum) return enumeration;
        SkipLineText();
        break;
      default: SkipLineText(); break;
    }
  }
}

namespace {

// The values that the lexer makes outside a compilation are copied into the symbols as they are
// read, so they are let go as soon as the text is read.
struct StandaloneScan {
  explicit StandaloneScan(const char* text) { LexerSetSource(text); }
  ~StandaloneScan() { ReleaseStandaloneLiterals(); }
};

}  // namespace

std::unique_ptr<UnitSymbol> ReadDeclarations(const KORVstring& unitName, const char* text,
                                             ErrorListener* listener, bool& failed) {
  auto unit = std::make_unique<UnitSymbol>(unitName);
  StandaloneScan scan(text);
  DeclarationReader reader(listener);
  reader.ParseTopLevelDeclarations(*unit);
  failed = reader.Failed();
  return unit;
}

std::unique_ptr<UnitSymbol> ParseDeclarationString(const KORVstring& unitName, const char* text,
                                                   ErrorListener* listener) {
  bool failed = false;
  std::unique_ptr<UnitSymbol> unit = ReadDeclarations(unitName, text, listener, failed);
  if (failed) return nullptr;
  return unit;
}

std::unique_ptr<MethodSymbol> ExtractMethodDeclaration(const char* text, MemberSymbol* owner) {
  StandaloneScan scan(text);
  return DeclarationReader(nullptr).ExtractMethod(owner);
}

std::unique_ptr<PropertySymbol> ExtractPropertyDeclaration(const char* text) {
  StandaloneScan scan(text);
  return DeclarationReader(nullptr).ExtractProperty();
}

}  // namespace korvel
