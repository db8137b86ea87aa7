/*
 * Checks the functions that open and close scopes and declare and find names in them. They take no
 * context argument and work on the SrcContext that the fixture holds. PushSymTable links a table
 * to the current one, AddDeclaredName reports clashes, and PopSymTable reports unused variables.
 * What counts as a clash depends on the tables and on the class, module or method entered in
 * context.blocks, so many tests set up both.
 */
#include "compiler/core/symbols/Scopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "tests/compiler/core/symbols/Builders.h"

namespace korvel {
namespace {

using testing::Method;
using testing::Text;

// Keeps the codes in the order of the reports. Warnings and names grow together, so one index
// describes one warning.
class RecordingListener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record.GetCode());
    return false;
  }
  void CompilerWarning(const DiagnosticRecord& record) override {
    warnings.push_back(record.GetCode());
    names.push_back(Text(record.GetInfo().at(0).second));
  }
  std::vector<int32_t> errors, warnings;
  std::vector<std::string> names;
};

class ScopesTest : public ::testing::Test {
 protected:
  ScopesTest() { context.mErrorListener = &listener; }

  // Each call makes a new node, so a lookup can match an earlier declaration only by its name.
  SemBase* Identifier(const char* name, const IRDataType& type = IRDataType(kSInt32Type)) {
    SemBase* identifier = NewSemIdentifierAt(KORVstring(name), SourceRange::Line(3));
    identifier->SetType(type);
    return identifier;
  }
  uint32_t Push(std::unique_ptr<LocalSymbolTable> table) { return PushSymTable(std::move(table)); }

  SrcContext context{HostBuildTarget()};
  RecordingListener listener;
};

TEST_F(ScopesTest, NumbersScopesFromOneAndLinksThem) {
  LocalSymbolTable* root = context.mSymbols;
  EXPECT_EQ(Push(std::make_unique<ModuleSymbolTable>(KORVstring("M"))), 1U);
  EXPECT_EQ(Push(std::make_unique<MethodSymbolTable>(KORVstring("F"))), 2U);
  EXPECT_EQ(Text(context.mSymbols->GetQualifiedName()), "M.F");
  EXPECT_EQ(context.ScopeRegistry().Get(2), context.mSymbols);
  PopSymTable();
  PopSymTable();
  EXPECT_EQ(context.mSymbols, root);
  // Popped scopes stay registered: the root and the two pushed ones make three.
  EXPECT_EQ(context.ScopeRegistry().Count(), 3U);
}

TEST_F(ScopesTest, FindsTheVariablesOfMethodsAndBlocksOnly) {
  Push(std::make_unique<ObjectSymbolTable>(KORVstring("C")));
  AddSymbol(Identifier("field"), 0);
  Push(std::make_unique<MethodSymbolTable>(KORVstring("F")));
  VariableSymbol* local = AddSymbol(Identifier("local"), 0);

  // The walk goes outward through methods and blocks but does not return a variable of the object
  // table, even though the method lies inside it.
  EXPECT_EQ(FindLocalSymbol(Identifier("field"), true), nullptr);
  SemBase* found = FindLocalSymbol(Identifier("LOCAL"), false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAddr(), local->SymbolTacAddr());
  EXPECT_EQ(found->GetSourceRange(), SourceRange::Line(3));
  // The second argument decides whether finding a variable also counts as using it, which matters
  // for the unused warnings.
  EXPECT_FALSE(local->IsMarkedUsed());
  FindLocalSymbol(Identifier("local"), true);
  EXPECT_TRUE(local->IsMarkedUsed());
  EXPECT_EQ(FindLocalSymbol(Identifier("nothing"), true), nullptr);
}

TEST_F(ScopesTest, FindsTheVariablesOfABlockAtTheTopLevel) {
  Push(std::make_unique<BlockSymbolTable>());
  VariableSymbol* loop = AddSymbol(Identifier("i"), 0);
  SemBase* found = FindLocalSymbol(Identifier("i"), true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAddr(), loop->SymbolTacAddr());
  // With no method around the block there is no frame to hold the variable, so it is static.
  EXPECT_EQ(loop->GetLocation(), kStaticDataStorage);
}

TEST_F(ScopesTest, ReportsANameTakenInTheSameMethod) {
  Push(std::make_unique<ObjectSymbolTable>(KORVstring("C")));
  AddSymbol(Identifier("shared"), 0);
  Push(std::make_unique<MethodSymbolTable>(KORVstring("F")));
  AddDeclaredName(Identifier("shared"), 0);  // A local may hide a field.
  AddDeclaredName(Identifier("x"), 0);
  // Two blocks show that the check goes on past the direct parent up to the method table, where x
  // is declared.
  Push(std::make_unique<BlockSymbolTable>());
  Push(std::make_unique<BlockSymbolTable>());
  AddDeclaredName(Identifier("x"), 0);
  EXPECT_EQ(listener.errors, (std::vector<int32_t>{22}));
}

TEST_F(ScopesTest, ReportsALocalNamedAsAConstantOfAnEnclosingScope) {
  context.mSymbols->Add(testing::Constant("Limit", testing::Int32Term(9)));
  MethodSymbol method(KORVstring("F"));
  context.blocks.Enter(&method);
  Push(std::make_unique<MethodSymbolTable>(KORVstring("F")));
  AddDeclaredName(Identifier("limit"), 0);
  EXPECT_EQ(listener.errors, (std::vector<int32_t>{61}));
  // The context outlives this method symbol, so the method is left before the test ends.
  context.blocks.Leave(&method);
}

TEST_F(ScopesTest, ReportsMembersThatAClassBodyNameClashesWith) {
  ClassSymbol owner(KORVstring("C"));
  owner.AddEvent(testing::Event("Changed"));
  owner.AddMethod(Method("Run", {}));
  // Its only parameter is an assigned one, so this method does not clash with a variable of the
  // same name, and Value adds no error.
  owner.AddMethod(Method("Value", {{"v", IRDataType(kSInt32Type), ParameterSymbol::kAssigns}}));
  context.blocks.Enter(&owner);
  Push(std::make_unique<ObjectSymbolTable>(KORVstring("C")));
  // The body's members are compiled in the scope of the instance initializer.
  Push(std::make_unique<MethodSymbolTable>(KORVstring("__Init")));
  for (const char* name : {"Changed", "Run", "Value"}) AddDeclaredName(Identifier(name), 0);
  // The parameters of an accessor are no members.
  Push(std::make_unique<MethodSymbolTable>(KORVstring("P.Set")));
  AddDeclaredName(Identifier("Run"), 1);
  EXPECT_EQ(listener.errors, (std::vector<int32_t>{58, 57}));
  context.blocks.Leave(&owner);
}

TEST_F(ScopesTest, ReportsModuleMembersInTheirOrderOfPrecedence) {
  ModuleSymbol module(KORVstring("M"));
  module.SetLinkName(KORVstring("M"));
  module.AddMethod(Method("F", {}));
  module.AddType(testing::Named<ClassSymbol>("T"));
  module.AddModule(std::make_unique<ModuleSymbol>(KORVstring("N")));
  module.AddConstant(testing::Constant("K", testing::Int32Term(1)));
  // F is now both a method and a constant. It is reported once, as a method with code 56, while
  // the plain constant K gives 61.
  module.AddConstant(testing::Constant("F", testing::Int32Term(1)));
  context.blocks.Enter(&module);
  Push(std::make_unique<ModuleSymbolTable>(KORVstring("M")));
  for (const char* name : {"F", "T", "N", "K", "Free"}) AddDeclaredName(Identifier(name), 0);
  EXPECT_EQ(listener.errors, (std::vector<int32_t>{56, 59, 60, 61}));
  context.blocks.Leave(&module);
}

TEST_F(ScopesTest, WarnsOfUnusedVariablesWhenTheScopeEnds) {
  for (const bool handler : {false, true}) {
    MethodSymbol method(KORVstring("F"));
    // A method that handles an event gets code 11 instead of 10 for an unused parameter; the code
    // for a local stays 9.
    if (handler) method.SetHandledEventName(KORVstring("Action"));
    context.blocks.Enter(&method);
    Push(std::make_unique<MethodSymbolTable>(KORVstring("F")));
    AddSymbol(Identifier("unusedLocal"), 0);
    AddSymbol(Identifier("unusedParameter"), 1);
    AddSymbol(Identifier("used"), 0)->SetMarkedUsed(true);
    AddSymbol(Identifier("made"), 0)->MarkInternal();
    // The warnings come from this call, and it needs the method to be still entered: the last
    // scope, popped outside a method, gives none for its parameter.
    PopSymTable();
    context.blocks.Leave(&method);
  }
  Push(std::make_unique<MethodSymbolTable>(KORVstring("Outside")));
  AddSymbol(Identifier("parameterOutsideAMethod"), 1);
  PopSymTable();
  EXPECT_EQ(listener.warnings, (std::vector<int32_t>{9, 10, 9, 11}));
  EXPECT_EQ(listener.names, (std::vector<std::string>{"unusedLocal", "unusedParameter",
                                                      "unusedLocal", "unusedParameter"}));
}

TEST_F(ScopesTest, TakesAwayInitializationAndRelease) {
  Push(std::make_unique<MethodSymbolTable>(KORVstring("F")));
  VariableSymbol* text = AddSymbol(Identifier("text", IRDataType(kStringType)), 0);
  // Initialization and release are separate marks, so taking one away leaves the other in place.
  ProhibitSymbolInitialization(Identifier("text"));
  EXPECT_FALSE(text->NeedsInitialization());
  EXPECT_TRUE(text->NeedsFinalization());
  ProhibitSymbolFinalization(Identifier("text"));
  EXPECT_FALSE(text->NeedsFinalization());
}

TEST_F(ScopesTest, FlattensCodeIntoTheGivenCode) {
  Push(std::make_unique<MethodSymbolTable>(KORVstring("F")));
  SemCode* target = NewSemCode(IRDataType(), nullptr);
  SemBase* plain = NewSemValue(gOneOperand, nullptr);
  EXPECT_EQ(FlattenExpression(plain, target), plain);

  // The result is a constant, so only the lines have to move. The target receives them, and the
  // same node comes back with empty code.
  SemCode* constant = NewSemCodeWithResult(NewSemValue(gOneOperand, nullptr), nullptr);
  constant->AddLine(TacOpcode::Nop);
  EXPECT_EQ(FlattenExpression(constant, target), constant);
  EXPECT_TRUE(constant->Code()->IsEmpty());
  EXPECT_FALSE(target->Code()->IsEmpty());

  SemCode* computed = NewSemCode(IRDataType(kSInt32Type), nullptr);
  // This line writes to the node's own result, so flattening returns a new value node that refers
  // to the same address.
  computed->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, computed->GetAddr());
  SemBase* flat = FlattenExpression(computed, target);
  EXPECT_NE(flat, computed);
  EXPECT_TRUE(flat->IsValue());
  EXPECT_EQ(flat->GetAddr(), computed->GetAddr());
}

}  // namespace
}  // namespace korvel
