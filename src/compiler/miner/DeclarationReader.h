// The reader behind the declaration pass. It takes tokens straight from the shared lexer, one at a
// time, and never runs the grammar: a body is skipped to its End line, and what the grammar would
// reject is mostly passed over here, to be reported when the text is compiled. Only what keeps a
// declaration from being read at all is reported here, as a syntax error at the current line.
//
// Its recognisers are grouped in three files: the small shared pieces (names, types, constant
// values, attributes, parameters), the member declarations, and the blocks that hold them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/lexer/Lexer.h"
#include "text/KORVstring.h"

namespace korvel {

// Attributes read but not yet given to a declaration. A block keeps one set; the declaration that
// follows takes them all.
class PendingAttributes {
 public:
  void Add(std::unique_ptr<Attribute> attribute) { mItems.push_back(std::move(attribute)); }
  void Drop() { mItems.clear(); }
  // Gives every pending attribute to the declaration, in the order read.
  void DrainInto(DeclarationSymbol& declaration);

 private:
  std::vector<std::unique_ptr<Attribute>> mItems;
};

// Whether a declaration was read far enough to be declared: it has its name, and a constant its
// value. One that was not is left out, its error reported, and the text read on.
inline bool Readable(const DeclarationSymbol& declaration) { return !declaration.Name().IsEmpty(); }
inline bool Readable(const ConstantSymbol& constant) {
  return Readable(static_cast<const DeclarationSymbol&>(constant)) && constant.GetValueTerm();
}

class DeclarationReader {
 public:
  explicit DeclarationReader(ErrorListener* listener) : mListener(listener) {}

  // Whether anything was reported since the reader was made.
  bool Failed() const { return mFailed; }

  // Blocks. Each one is called after its keyword, reads the name and the body up to its End line,
  // and answers a symbol even after an error.
  void ParseTopLevelDeclarations(UnitSymbol& unit);
  std::unique_ptr<ClassSymbol> ParseClassDeclaration();
  std::unique_ptr<InterfaceSymbol> ParseInterfaceDeclaration();
  std::unique_ptr<ModuleSymbol> ParseModuleDeclaration();
  std::unique_ptr<StructureSymbol> ParseStructureDeclaration();
  std::unique_ptr<EnumSymbol> ParseEnumDeclaration();

  // Members. Methods are read after their Sub or Function word; the owner is the class or
  // interface whose instance methods take the implicit self, or null.
  std::unique_ptr<MethodSymbol> ParseMethodDeclaration(MemberSymbol* owner, bool shared);
  // The current token is Sub or Function; reads the method and passes over its body.
  std::unique_ptr<MethodSymbol> ParseMethodBlock(MemberSymbol* owner, bool shared);
  std::unique_ptr<MethodSymbol> ParseExternalDeclaration(bool soft);
  // The current token is the property's name.
  std::unique_ptr<PropertySymbol> ParsePropertyDeclaration();
  std::unique_ptr<PropertySymbol> ParsePropertyBlockDeclaration(ClassSymbol* ownerClass,
                                                                ModuleSymbol* ownerModule,
                                                                bool shared);
  // Events belong to classes alone.
  std::unique_ptr<MethodSymbol> ParseEventDeclaration();
  std::unique_ptr<DelegateSymbol> ParseDelegateDeclaration();
  std::unique_ptr<ConstantSymbol> ParseConstantDeclaration();
  // The current token is the member's name. Null, once reported, when its value cannot be read.
  std::unique_ptr<ConstantSymbol> ParseEnumValue(EnumSymbol& enumeration);
  void CreateStructureFieldDeclaration(StructureSymbol& structure);
  void ParseGenericTypeDeclaration(MemberSymbol& owner);
  void ParseAggregatesClause(InterfaceSymbol& interface);
  // After Implements: the interfaces, separated by commas.
  void ParseImplementsClause(ClassSymbol& type);
  void ParseTopLevelVariableDeclarations(UnitSymbol& unit);

  // Host declarations: one declaration per text, with its own attributes and scope word.
  std::unique_ptr<MethodSymbol> ExtractMethod(MemberSymbol* owner);
  std::unique_ptr<PropertySymbol> ExtractProperty();

  // Shared pieces. Those that take the current token leave in it the first token they did not
  // consume.
  int32_t NextToken();
  // Whether the current token can name a variable, a property or a parameter: an identifier, or a
  // reserved word that the grammar takes as a name in order to refuse it with its own error.
  bool AtDeclaredName() const;
  KORVstring DeclaredNameText() const;
  // Whether the current token is an identifier of that text, letter case ignored.
  bool AtWord(const char* text) const { return mToken == token::IDENTIFIER && TokenText() == text; }
  void ReportDeclarationError() { Report(ErrorCode::Syntax); }
  void Report(ErrorCode code);
  KORVstring ParseDeclarationName();
  // A declared name, or the word Property, which may name a method.
  KORVstring ParseMethodName();
  KORVstring ParseTypeName();
  KORVstring ParseQualifiedName(KORVstring name);
  IRDataType ParseTypeSpecification();
  IRDataType ParseOptionalAsClause();
  std::unique_ptr<ConstantTerm> ParseConstantAssignment();
  std::unique_ptr<Attribute> ParseAttribute();
  PendingAttributes ParseAttributeList();
  void ParseParameterList(MethodSymbol& method);
  // After a parameter's As: its type, given what was written before its name. An optional
  // parameter without a default value gets the type's own.
  void ParseParameterType(ParameterSymbol& parameter, int32_t role, int32_t dimensions,
                          bool byReference);

 private:
  struct StructureField;

  // Of the last token: the name of an identifier, the text of a literal, a literal's value and
  // type.
  static KORVstring TokenText() { return yylval->toString(); }
  static ConstantValue TokenValue() { return yylval->GetValue(); }
  static IRDataType TokenType() { return yylval->GetType(); }

  void SkipMethodBody(int32_t kind);
  void ParseHandlesClause(MethodSymbol& method, ClassSymbol& owner);
  void ParseImplementsClause(MethodSymbol& method, ClassSymbol& owner);
  // Adds the accessor to its owner and answers it.
  MethodSymbol* ParseAccessorDeclaration(PropertySymbol& property, bool setter,
                                         ClassSymbol* ownerClass, ModuleSymbol* ownerModule,
                                         bool shared);
  // The attributes, scope word and Shared before a host declaration; answers the scope.
  int32_t ParseHostPrefix(PendingAttributes& attributes, bool& shared);
  StructureField ParseStructureField();
  void ParseModuleBody(ModuleSymbol& module);
  // A type whose first token is the current one.
  IRDataType ParseTypeAtToken();
  // The type after As (the current token) in a variable declaration: also the class of As New,
  // whose arguments are read past.
  IRDataType ParseVariableType();
  // The number of dimensions of the bounds after "(", up to the ")" that closes them, counting
  // the commas outside inner parentheses.
  int32_t CountBoundsDimensions();
  // No dimensions leave the element type, and so do more than a type can have, reported.
  IRDataType ArrayOf(const IRDataType& element, int32_t dimensions);
  // From a "(" to the ")" that closes it; from an "=" to the "," after the value; over an Of
  // clause. None goes past the end of the line.
  void SkipBalanced();
  void SkipInitialValue();
  void SkipTypeArguments();
  // Over the rest of the line's characters, forming no tokens, so that the line's end is the next
  // token read; a line end already read is left alone.
  void SkipLineText();
  // Reads tokens until the current one is the line's end, so that a continued line is passed over
  // whole.
  void SkipLineTokens();

  ErrorListener* mListener;
  int32_t mToken = 0;
  bool mFailed = false;
  // Once the text cannot be read on, nothing more is reported and every block ends.
  bool mAbandoned = false;
  int32_t mModuleDepth = 0;
};

}  // namespace korvel
