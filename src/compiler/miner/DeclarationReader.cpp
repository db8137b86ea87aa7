// The pieces that every declaration form shares: the error report, names, types, constant values,
// attributes and parameter lists.
#include "compiler/miner/DeclarationReader.h"

#include "compiler/lexer/Lexer.h"

namespace korvel {

namespace {

// A type has at most this many dimensions, as the grammar allows.
constexpr int32_t kMaxDimensions = IRDataType::kMaxDimensions;

// The text of a reserved word that may stand as a declared name, or null.
const char* ReservedNameText(int32_t code) {
  switch (code) {
    case token::Catch: return "Catch";
    case token::Each: return "Each";
    case token::Finally: return "Finally";
    case token::In: return "In";
    case token::Lib: return "Lib";
    case token::Super: return "Super";
    case token::Try: return "Try";
    case token::Call: return "Call";
    case token::AddressOf: return "AddressOf";
    case token::WeakAddressOf: return "WeakAddressOf";
    case token::Aggregates: return "Aggregates";
    default: return nullptr;
  }
}

}  // namespace

bool DeclarationReader::AtDeclaredName() const {
  return mToken == token::IDENTIFIER || ReservedNameText(mToken);
}

KORVstring DeclarationReader::DeclaredNameText() const {
  const char* reserved = ReservedNameText(mToken);
  return reserved ? KORVstring(reserved) : TokenText();
}

void PendingAttributes::DrainInto(DeclarationSymbol& declaration) {
  for (auto& attribute : mItems) declaration.AddAttribute(std::move(attribute));
  mItems.clear();
}

int32_t DeclarationReader::NextToken() {
  mToken = mAbandoned ? token::EndOfInput : yylex();
  return mToken;
}

void DeclarationReader::Report(ErrorCode code) {
  mFailed = true;
  if (mAbandoned) return;
  if (code == ErrorCode::ParserStackOverflow) mAbandoned = true;
  // A listener that asks for no more hears no more of this text.
  if (mListener &&
      mListener->CompilerError(DiagnosticRecord(static_cast<int32_t>(code), CurrentLineRange()))) {
    mListener = nullptr;
  }
}

// It moves the lexer that the reader reads from.
void DeclarationReader::SkipLineText() {  // NOLINT(readability-make-member-function-const)
  // A line end already read belongs to the statement before; skipping now would lose a line.
  if (mToken == token::EOL || mToken == token::EndOfInput) return;
  SkipToLineEnd();
}

void DeclarationReader::SkipLineTokens() {
  while (mToken != token::EOL && mToken != token::EndOfInput) NextToken();
}

KORVstring DeclarationReader::ParseDeclarationName() {
  if (NextToken() == token::IDENTIFIER) return TokenText();
  ReportDeclarationError();
  return {};
}

KORVstring DeclarationReader::ParseTypeName() {
  if (NextToken() != token::IDENTIFIER) return {};
  return ParseQualifiedName(TokenText());
}

KORVstring DeclarationReader::ParseQualifiedName(KORVstring name) {
  while (NextToken() == '.') {
    name += ".";
    if (NextToken() != token::IDENTIFIER) break;
    name += TokenText();
  }
  return name;
}

IRDataType DeclarationReader::ParseTypeSpecification() {
  NextToken();
  return ParseTypeAtToken();
}

IRDataType DeclarationReader::ParseTypeAtToken() {
  IRDataType type;
  if (mToken == token::IDENTIFIER) {
    type = TypeFromName(ParseQualifiedName(TokenText()));
  } else {
    NextToken();
  }
  // A type written with Of stands for its base type.
  if (mToken == token::Of) SkipTypeArguments();
  if (mToken == '(') {
    int32_t dimensions = 1;
    while (NextToken() == ',') ++dimensions;
    if (mToken == ')') {
      type = ArrayOf(type, dimensions);
      NextToken();
    }
  }
  return type;
}

void DeclarationReader::SkipTypeArguments() {
  // The current token is Of; its argument may be specialised in turn.
  while (mToken == token::Of) {
    if (NextToken() == '(') {
      SkipBalanced();
      if (mToken == ')') NextToken();
    } else if (mToken == token::IDENTIFIER) {
      ParseQualifiedName(TokenText());
    }
  }
}

IRDataType DeclarationReader::ParseOptionalAsClause() {
  if (mToken != token::As) return {};
  return ParseTypeSpecification();
}

IRDataType DeclarationReader::ArrayOf(const IRDataType& element, int32_t dimensions) {
  // Where the element's type could not be read, the declaration's error stands and no array of
  // nothing is made for the code above it to take elements from.
  if (dimensions == 0 or element.IsNoType()) return element;
  if (dimensions > kMaxDimensions) {
    Report(ErrorCode::TooManyDimensions);
    return element;
  }
  return element.AsArray(dimensions);
}

void DeclarationReader::SkipBalanced() {
  // The current token is "("; stops on the ")" that closes it, or at the end of the line.
  for (int32_t depth = 1; depth > 0;) {
    NextToken();
    if (mToken == token::EOL || mToken == token::EndOfInput) return;
    if (mToken == '(') ++depth;
    if (mToken == ')') --depth;
  }
}

int32_t DeclarationReader::CountBoundsDimensions() {
  int32_t dimensions = 1;
  for (int32_t depth = 1; depth > 0;) {
    NextToken();
    if (mToken == token::EOL || mToken == token::EndOfInput) break;
    if (mToken == '(') ++depth;
    if (mToken == ')') --depth;
    if (mToken == ',' && depth == 1) ++dimensions;
  }
  return dimensions;
}

void DeclarationReader::SkipInitialValue() {
  // The current token is the "="; stops on the "," that ends the value, or at the end of the line.
  int32_t depth = 0;
  for (;;) {
    NextToken();
    if (mToken == token::EOL || mToken == token::EndOfInput) return;
    if (mToken == '(') ++depth;
    if (mToken == ')') --depth;
    if (mToken == ',' && depth <= 0) return;
  }
}

IRDataType DeclarationReader::ParseVariableType() {
  if (NextToken() != token::New) return ParseTypeAtToken();
  IRDataType type;
  if (NextToken() == token::IDENTIFIER) {
    type = TypeFromName(ParseQualifiedName(TokenText()));
  } else {
    NextToken();
  }
  if (mToken == token::Of) SkipTypeArguments();
  // The constructor's arguments.
  if (mToken == '(') {
    SkipBalanced();
    if (mToken == ')') NextToken();
  }
  return type;
}

std::unique_ptr<ConstantTerm> DeclarationReader::ParseConstantAssignment() {
  bool negated = false;
  bool inverted = false;
  if (NextToken() == token::Not) {
    inverted = true;
    NextToken();
  } else if (mToken == '-') {
    negated = true;
    NextToken();
  }

  std::unique_ptr<ConstantTerm> term;
  switch (mToken) {
    case token::INTEGER_LITERAL: {
      IRDataType type = TokenType();
      ConstantValue value = TokenValue();
      if (!KV_CHECK(type.IsInteger())) break;
      if (negated) {
        if (type.StorageSize() == 8) {
          value = ConstantValue(static_cast<int64_t>(0 - static_cast<uint64_t>(value.SInt64())));
        } else if (KV_CHECK(type.StorageSize() == 4)) {
          value = ConstantValue(static_cast<int32_t>(0 - static_cast<uint32_t>(value.SInt32())));
        }
      }
      term = MakeConstantValue(value, type);
      break;
    }
    case token::FLOAT_LITERAL: {
      double number = TokenValue().Real64();
      term = MakeConstantValue(ConstantValue(negated ? -number : number), IRDataType(kReal64Type));
      break;
    }
    case token::STRING_LITERAL:
      term = MakeConstantValue(TokenValue(), IRDataType(kStringType));
      break;
    case token::COLOR_LITERAL:
      term = MakeConstantValue(TokenValue(), IRDataType(kColorType));
      break;
    case token::True:
    case token::False: {
      bool truth = (mToken == token::True) != inverted;
      term = MakeConstantValue(ConstantValue(int32_t{truth}), IRDataType(kBooleanType));
      break;
    }
    case token::Nil: term = MakeConstantValue(ConstantValue::Nil(), IRDataType(kNilType)); break;
    case token::IDENTIFIER:
      // The name has been read past already.
      return MakeConstantReference(ParseQualifiedName(TokenText()), false);
    default:
      // What is no constant value stays the current token, to be reported on its own line.
      return nullptr;
  }
  NextToken();
  return term;
}

std::unique_ptr<Attribute> DeclarationReader::ParseAttribute() {
  KORVstring name;
  if (NextToken() == token::STRING_LITERAL) {
    name = TokenValue().String();
  } else if (mToken == token::IDENTIFIER) {
    name = TokenText();
  } else {
    return nullptr;
  }
  // The compiler's own attributes are not for scripts to write.
  bool internal = IsInternalAttribute(name);
  if (internal) ReportDeclarationError();

  std::unique_ptr<Attribute> attribute;
  if (NextToken() == '=' || mToken == token::ASSIGN) {
    std::unique_ptr<ConstantTerm> value = ParseConstantAssignment();
    attribute = std::make_unique<Attribute>(name, std::move(value));
  } else {
    attribute = std::make_unique<Attribute>(name);
  }
  if (internal) return nullptr;
  return attribute;
}

PendingAttributes DeclarationReader::ParseAttributeList() {
  PendingAttributes list;
  if (NextToken() != '(') return list;
  do {
    if (std::unique_ptr<Attribute> attribute = ParseAttribute()) list.Add(std::move(attribute));
  } while (mToken == ',');
  return list;
}

void DeclarationReader::ParseParameterList(MethodSymbol& method) {
  std::unique_ptr<ParameterSymbol> parameter;
  int32_t role = ParameterSymbol::kOrdinary;
  bool byReference = false;
  bool optional = false;
  int32_t dimensions = 0;

  auto finish = [&] {
    if (parameter) method.AddParameter(std::move(parameter));
    role = ParameterSymbol::kOrdinary;
    byReference = optional = false;
    dimensions = 0;
  };

  NextToken();
  for (;;) {
    switch (mToken) {
      case token::ByRef: byReference = true; break;
      case token::ByVal: byReference = false; break;
      case token::Optional: optional = true; break;
      case token::Extends: role = ParameterSymbol::kExtends; break;
      case token::Assigns: role = ParameterSymbol::kAssigns; break;
      case token::ParamArray: role = ParameterSymbol::kParamArray; break;
      case token::IDENTIFIER:
        parameter = std::make_unique<ParameterSymbol>(TokenText());
        if (optional) parameter->SetParameterKind(ParameterSymbol::kOptional);
        break;
      case '(':
        dimensions = CountBoundsDimensions();
        if (mToken != ')') continue;
        break;
      case token::As:
        if (!parameter) parameter = std::make_unique<ParameterSymbol>(KORVstring());
        ParseParameterType(*parameter, role, dimensions, byReference);
        // The token after the type is the loop's next.
        continue;
      case '=':
      case token::ASSIGN:
        if (parameter) {
          std::unique_ptr<ConstantTerm> value = ParseConstantAssignment();
          parameter->SetDefaultValue(std::make_unique<ParameterDefaultValue>(std::move(value)));
          continue;
        }
        break;
      case ',': finish(); break;
      case ')':
      case token::EOL:
      case token::EndOfInput: finish(); return;
      default:
        if (AtDeclaredName()) {
          parameter = std::make_unique<ParameterSymbol>(DeclaredNameText());
          if (optional) parameter->SetParameterKind(ParameterSymbol::kOptional);
        }
        break;
    }
    NextToken();
  }
}

void DeclarationReader::ParseParameterType(ParameterSymbol& parameter, int32_t role,
                                           int32_t dimensions, bool byReference) {
  parameter.SetRole(role);
  IRDataType type = ParseTypeSpecification();
  if (role == ParameterSymbol::kParamArray) dimensions = 1;
  type = ArrayOf(type, dimensions);
  if (byReference) type = type.AsReference();
  KV_CHECK(type.GetMainType() != kNilType);
  parameter.SetType(type);
  if (parameter.GetParameterKind() == ParameterSymbol::kOptional) {
    ParameterDefaultValue* fallback = parameter.GetDefaultValue();
    if (fallback && fallback->GetType().IsNoType()) {
      parameter.SetDefaultValue(std::make_unique<ParameterDefaultValue>(
          MakeConstantValue(ConstantValue(), parameter.GetType())));
    }
  }
}

}  // namespace korvel
