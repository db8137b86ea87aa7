// The code around every statement block and statement: the lifetimes of a block's variables and
// of a statement's temporaries.

#include "compiler/frontend/statements/Blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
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

}  // namespace
}  // namespace korvel
