// The code around every statement block and statement: the lifetimes of a block's variables and
// of a statement's temporaries.

#include "compiler/frontend/statements/Blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/declarations/Variables.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

class BlocksTest : public ::testing::Test {
 protected:
  BlocksTest() { PushSymTable(std::make_unique<MethodSymbolTable>(KORVstring("M"))); }

  SemBase* Declare(const char* name) {
    SemBase* identifier = NewSemIdentifier(KORVstring(name));
    identifier->SetType(IRDataType(kStringType));
    AddSymbol(identifier, VariableSymbol::kLocalVariable);
    return identifier;
  }

  static std::vector<std::string> Lines(SemBase* code) {
    std::vector<std::string> lines;
    for (const TacLine& line : *code->Code()) lines.push_back(PrintTacLine(line));
    return lines;
  }

  testing::FailureLog failures;
  SrcContext context{HostBuildTarget()};
};

// A backward GoTo can enter a block again that a jump left with its variables still holding
// references: the block's head releases them before it zeroes them.
TEST_F(BlocksTest, ABlockReleasesWhatItsVariablesStillHoldBeforeZeroingThem) {
  LocalSymbolTable* method = context.mSymbols;
  OpenBlockScope();
  Declare("s");
  SemCode* body = NewSemCode(IRDataType(), nullptr);
  body->AddLine(TacOpcode::Nop);
  SemBase* block = CompileStatementBlock(body);
  EXPECT_TRUE(testing::InOrder(Lines(block), {"Unlock", "Zero", "Nop", "Unlock"}))
      << PrintTac(*block->Code());
  EXPECT_EQ(context.mSymbols, method);
  EXPECT_TRUE(failures.failures.empty());
}

// An outer block's head still releases what an inner block left behind, but the zeroing is the
// inner head's, which runs before anything reads the variable.
TEST_F(BlocksTest, AnInnerBlocksVariableIsZeroedByItsOwnHeadAlone) {
  OpenBlockScope();
  OpenBlockScope();
  Declare("s");
  SemCode* body = NewSemCode(IRDataType(), nullptr);
  body->AddLine(TacOpcode::Nop);
  SemBase* outer = CompileStatementBlock(CompileStatementBlock(body));
  std::vector<std::string> opcodes;
  for (const std::string& line : Lines(outer)) opcodes.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(opcodes,
            (std::vector<std::string>{"Unlock", "Unlock", "Zero", "Nop", "Unlock", "Unlock"}))
      << PrintTac(*outer->Code());
  EXPECT_TRUE(failures.failures.empty());
}

TEST_F(BlocksTest, AStatementReleasesItsTemporariesAfterItself) {
  SemCode* statement = NewSemCode(IRDataType(), nullptr);
  SemBase* temporary = statement->NewTemp(IRDataType(kStringType), nullptr, true, true);
  statement->AddLine(TacOpcode::Nop);
  SemBase* released = FinalizeTemporaries(statement);
  ASSERT_NE(released, statement);
  EXPECT_TRUE(testing::InOrder(Lines(released), {"Nop", "Unlock"}));
  EXPECT_NE(Lines(released).back().find(PrintTacLine({TacOpcode::Unlock, temporary->GetAddr()})),
            std::string::npos);
  EXPECT_TRUE(released->Temporaries()->empty());

  SemCode* plain = NewSemCode(IRDataType(), nullptr);
  EXPECT_EQ(FinalizeTemporaries(plain), plain);
  EXPECT_EQ(FinalizeTemporaries(nullptr), nullptr);
}

// A temporary is null where its statement begins, so a release ahead of its first use goes; one
// behind a label, which a jump may reach with the temporary set, stays.
TEST_F(BlocksTest, AStatementDropsTheReleasesOfTemporariesThatCannotHoldAnythingYet) {
  SemCode* statement = NewSemCode(IRDataType(), nullptr);
  TacAddr* first = statement->NewTemp(IRDataType(kStringType), nullptr, true, true)->GetAddr();
  TacAddr* second = statement->NewTemp(IRDataType(kStringType), nullptr, true, true)->GetAddr();
  TacAddr* text = NewSemCode(IRDataType(kStringType), nullptr)->GetAddr();
  statement->AddLine(TacOpcode::Unlock, first);
  statement->Store(text, first);
  statement->AddLine(TacOpcode::Label, NewLabel());
  statement->AddLine(TacOpcode::Unlock, second);
  statement->Store(first, second);
  std::vector<std::string> opcodes;
  for (const std::string& line : Lines(FinalizeTemporaries(statement))) {
    opcodes.push_back(line.substr(0, line.find(' ')));
  }
  EXPECT_EQ(opcodes,
            (std::vector<std::string>{"Store", "L1:", "Unlock", "Store", "Unlock", "Unlock"}));
  EXPECT_TRUE(failures.failures.empty());
}

// The enclosing scopes release a block's variables again through their shadows, which is safe for
// what the variable owns. A temporary that only borrows its value (the old value of an assignment,
// say) must be neither released nor zeroed there, however deeply the blocks nest.
TEST_F(BlocksTest, AShadowIsReleasedOnlyWhenItsBlockVariableIs) {
  struct Case {
    bool declared;  // a Dim, or a temporary that needs no initialization and no finalization
    bool released;
  };
  for (const Case& each : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(each.declared ? "declared" : "temporary");
    PushSymTable(std::make_unique<MethodSymbolTable>(KORVstring("N")));
    LocalSymbolTable* method = context.mSymbols;
    OpenBlockScope();
    OpenBlockScope();
    SemCode* statement = NewSemCode(IRDataType(), nullptr);
    if (each.declared) {
      Declare("s");
    } else {
      statement->NewTemp(IRDataType(kStringType), nullptr, false, false);
    }
    statement->AddLine(TacOpcode::Nop);
    SemBase* outer = CompileStatementBlock(CompileStatementBlock(statement));
    SemCode* ends = NewSemCode(IRDataType(), nullptr);
    InitializeSymbols(method, ends);
    FinalizeSymbols(method, ends);
    const std::vector<std::string> lines = Lines(ends);
    EXPECT_EQ(testing::Contains(lines, "Zero"), each.released) << PrintTac(*ends->Code());
    EXPECT_EQ(testing::Contains(lines, "Unlock"), each.released) << PrintTac(*ends->Code());
    // Inner block, then outer: the head and the end of each.
    const std::vector<std::string> blocks = Lines(outer);
    EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(),
                            [](const std::string& line) { return line.rfind("Unlock", 0) == 0; }),
              each.released ? 4 : 0)
        << PrintTac(*outer->Code());
    EXPECT_EQ(context.mSymbols, method);
    PopSymTable();
  }
  EXPECT_TRUE(failures.failures.empty());
}

// A statement's temporaries are dead once it has run: the next statement of the same scope takes
// one that fits rather than a slot of its own, so that a long run of statements keeps a handful.
TEST_F(BlocksTest, AStatementTakesTheTemporaryOfAnEarlierStatementOfItsScope) {
  struct Case {
    const char* name;
    IRDataType type;
    bool finalized;
    bool inBlock;
    bool shared;
  };
  const IRDataType text(kStringType);
  for (const Case& each : {Case{"the same", text, true, false, true},
                           Case{"another type", IRDataType(kSInt32Type), true, false, false},
                           Case{"a borrowed value", text, false, false, false},
                           Case{"an inner block", text, true, true, false}}) {
    SCOPED_TRACE(each.name);
    PushSymTable(std::make_unique<MethodSymbolTable>(KORVstring("N")));
    SemCode* first = NewSemCode(IRDataType(), nullptr);
    TacAddr* used = first->NewTemp(text, nullptr, true, true)->GetAddr();
    FinalizeTemporaries(first);
    if (each.inBlock) OpenBlockScope();
    SemCode* second = NewSemCode(IRDataType(), nullptr);
    TacAddr* taken = second->NewTemp(each.type, nullptr, true, each.finalized)->GetAddr();
    EXPECT_EQ(taken == used, each.shared);
    // Taken, it is no longer spare: a third of the statement is a slot of its own.
    EXPECT_NE(second->NewTemp(each.type, nullptr, true, each.finalized)->GetAddr(), taken);
    if (each.inBlock) PopSymTable();
    PopSymTable();
  }
  EXPECT_TRUE(failures.failures.empty());
}

// The flag of a Static's initialization lasts as long as the program: in the main program, whose
// variables all have static storage, no later statement may take it for a temporary.
TEST_F(BlocksTest, TheFlagOfAStaticIsNoStatementsTemporary) {
  PushSymTable(std::make_unique<ModuleSymbolTable>(KORVstring("main")));
  BeginStaticDeclaration();
  SemCode* declaration = NewSemCode(IRDataType(), nullptr);
  declaration->AddLine(TacOpcode::Nop);
  SemBase* once = FinalizeTemporaries(CompileStaticDeclaration(declaration));
  SemCode* later = NewSemCode(IRDataType(), nullptr);
  const std::string flag = PrintTacLine(
      {TacOpcode::Nop, later->NewTemp(IRDataType(kBooleanType), nullptr, false, false)->GetAddr()});
  const std::string name = flag.substr(flag.find('@'));
  for (const std::string& line : Lines(once)) EXPECT_EQ(line.find(name), std::string::npos) << line;
  PopSymTable();
  EXPECT_TRUE(failures.failures.empty());
}

}  // namespace
}  // namespace korvel
