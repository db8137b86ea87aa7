/*
 * Tests the semantic values that stand for identifiers, constants, lists and generated code, and
 * the Tac lines they emit. A code value holds its lines, its temporaries and a result address;
 * appending it to another moves the lines and temporaries but leaves the address usable, which is
 * how larger expressions grow from smaller ones. Values and lines take their position from the
 * current token's line unless a range is given. Calls that a kind of value does not support are
 * recorded as internal failures.
 */
#include "compiler/core/context/SemBase.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/tac/TacLine.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

class SemBaseTest : public CompileFixture {
 protected:
  static SemBase* Id(const char* text, SourceRange range = {}) {
    return NewSemIdentifierAt(KORVstring(text), range);
  }
  static std::string Text(const SemBase* value) { return std::string(value->toString().View()); }
};

TEST(MergeSourceRange, CoversBothRanges) {
  // The merged range takes the smaller start and the larger end, line before column. Column -1
  // stands for a whole line and compares as a plain number: in the first row it wins as start
  // against 5 and loses as end against 9, giving {3, -1, 3, 9}. The second and third rows swap the
  // arguments, so the order must not matter.
  const struct {
    SourceRange a, b, merged;
  } cases[] = {
      {{3, 5, 3, 9}, {3, -1, 3, -1}, {3, -1, 3, 9}},
      {{2, 4, 2, 6}, {5, 1, 7, 2}, {2, 4, 7, 2}},
      {{5, 1, 7, 2}, {2, 4, 2, 6}, {2, 4, 7, 2}},
      {{1, 0, 1, 3}, {1, 2, 1, 8}, {1, 0, 1, 8}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(MergeSourceRange(each.a, each.b), each.merged);
  }
}

TEST_F(SemBaseTest, ValuesStartOnTheCurrentTokensLine) {
  SetCurrentTokenLine(7);
  EXPECT_EQ(NewSemBase()->GetSourceRange(), SourceRange::Line(7));
  EXPECT_EQ(NewSemIdentifier(KORVstring("x"))->GetSourceRange(), SourceRange::Line(7));
  const SourceRange given{2, 3, 2, 5};
  // A range that is passed in overrides the current token's line, which is still 7 here.
  EXPECT_EQ(NewSemValue(gOneOperand, &given)->GetSourceRange(), given);
}

TEST_F(SemBaseTest, AppendSemBuildsFlatLists) {
  SemBase* a = Id("a", {1, 0, 1, 1});
  SemBase* b = Id("b", {1, 4, 1, 5});
  // Null acts as the empty list, and the other side comes back as it is, not wrapped in a list of
  // one.
  EXPECT_EQ(AppendSem(nullptr, a), a);
  EXPECT_EQ(AppendSem(a, nullptr), a);

  SemBase* list = AppendSem(a, b);
  ASSERT_TRUE(list->IsList());
  EXPECT_EQ(Text(list), "[a,b]");
  EXPECT_EQ(list->GetSourceRange(), (SourceRange{1, 0, 1, 5}));

  SemBase* other = AppendSem(Id("c"), Id("d"));
  // The elements of the second list join the first, which is returned; the second does not become
  // a nested element.
  EXPECT_EQ(AppendSem(list, other), list);
  EXPECT_EQ(Text(list), "[a,b,c,d]");
  EXPECT_EQ(Text(AppendSem(Id("e"), list->Clone())), "[e,a,b,c,d]");
}

TEST_F(SemBaseTest, ValuesPrintWhatTheyHold) {
  EXPECT_EQ(Text(NewSemBase()), "<null>");
  EXPECT_EQ(Text(NewSemCode(IRDataType(), nullptr)), "<code>");
  EXPECT_EQ(Text(NewSemValue(context.GetLiteral(-3, kSInt32Type), nullptr)), "-3");
  EXPECT_EQ(Text(NewSemValue(context.GetStringLiteral(KORVstring("hi")), nullptr)), "\"hi\"");
  EXPECT_EQ(Text(NewSemValue(gTrueOperand, nullptr)), "True");
}

TEST_F(SemBaseTest, CodeWithAResultTypeGetsAHiddenTemporary) {
  SemCode* code = NewSemCode(IRDataType(kSInt32Type), nullptr);
  ASSERT_NE(code->Result(), nullptr);
  EXPECT_EQ(code->GetType(), IRDataType(kSInt32Type));
  EXPECT_FALSE(code->GetAddr()->IsConstant());
  // The result is no separate operand: it is the address of the first temporary, which the value
  // creates for itself when its type is not empty.
  ASSERT_EQ(code->GetTemporaries().size(), 1U);
  VariableSymbol* temporary = code->GetTemporaries().front();
  EXPECT_FALSE(temporary->IsSourceVariable());
  EXPECT_TRUE(temporary->NeedsInitialization());
  EXPECT_EQ(code->GetAddr(), temporary->SymbolTacAddr());
  const std::string name(temporary->Name().View());
  // Only the form of the name is fixed: eight uppercase hexadecimal digits. The next temporary
  // must get a different one.
  EXPECT_EQ(name.size(), 8U);
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos);

  // The two false arguments switch off initialization and finalization, whereas the temporary for
  // the result asked for initialization.
  SemBase* next = code->NewTemp(IRDataType(kStringType), nullptr, false, false);
  VariableSymbol* second = code->GetTemporaries().back();
  EXPECT_NE(second->Name(), temporary->Name());
  EXPECT_FALSE(second->NeedsInitialization());
  EXPECT_FALSE(second->NeedsFinalization());
  EXPECT_EQ(next->GetAddr(), second->SymbolTacAddr());
  // Without a result type there is no temporary to address, so callers get nilTacAddr.
  EXPECT_TRUE(NewSemCode(IRDataType(), nullptr)->GetAddr() == nilTacAddr);
}

TEST_F(SemBaseTest, AppendingCodeMovesItsLinesAndTemporaries) {
  SemCode* left = NewSemCode(IRDataType(kSInt32Type), nullptr);
  left->AddLine(TacOpcode::Store, gOneOperand, nilTacAddr, left->GetAddr());
  SemCode* sum = NewSemCode(IRDataType(kSInt32Type), nullptr);
  // The operand is appended before the Add is emitted, so the Store that computes it runs first.
  // Its address is still valid in the next line, although its lines and temporaries have moved to
  // sum.
  sum->Append(left);
  sum->AddLine(TacOpcode::Add, left->GetAddr(), gOneOperand, sum->GetAddr());

  EXPECT_TRUE(left->Code()->IsEmpty());
  EXPECT_TRUE(left->GetTemporaries().empty());
  ASSERT_EQ(sum->GetTemporaries().size(), 2U);
  // The receiver's own temporary stays in front and the moved ones follow it.
  EXPECT_EQ(sum->GetTemporaries().front()->SymbolTacAddr(), sum->GetAddr());
  EXPECT_EQ(sum->GetTemporaries().back()->SymbolTacAddr(), left->GetAddr());
  EXPECT_EQ(sum->Code()->Head()->opcode, TacOpcode::Store);
  EXPECT_EQ(sum->Code()->Tail()->opcode, TacOpcode::Add);
  EXPECT_EQ(left->GetAddr(), sum->Code()->Head()->result);
}

TEST_F(SemBaseTest, ALongExpressionKeepsEveryTemporaryOnce) {
  SemBase* expression = NewSemCode(IRDataType(kSInt32Type), nullptr);
  // Each round takes over all earlier temporaries and adds one of its own: 1 + 20000 = 20001. A
  // list copied at every step would cost about 200 million entry copies in all, and one that kept
  // duplicates would miss the count.
  for (int term = 0; term < 20000; ++term) {
    SemCode* step = NewSemCode(IRDataType(kSInt32Type), nullptr);
    step->Append(expression);
    step->AddLine(TacOpcode::Add, expression->GetAddr(), gOneOperand, step->GetAddr());
    expression = step;
  }
  EXPECT_EQ(expression->Temporaries()->size(), 20001U);
}

TEST_F(SemBaseTest, TheVerbsEmitTheLinesTheyName) {
  SetCurrentTokenLine(3);
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  TacAddr* flag = code->NewTemp(IRDataType(kBooleanType), nullptr, true, true)->GetAddr();
  // The label is jumped to before it is placed, and it prints as L1 in both positions.
  TacAddr* done = NewLabel();
  code->Store(gTrueOperand, flag);
  code->JumpIfFalse(flag, done);
  code->PushParam(context.GetStringLiteral(KORVstring("hi")));
  code->CallIntrinsic(Intrinsic::RuntimeRaiseException);
  code->JumpIfTrue(flag, done);
  code->Jump(done);
  code->Place(done);
  // A temporary of the root scope is a global, named by its link ID.
  const std::string temporary = OperandText(*flag);
  EXPECT_EQ(temporary, "@" + std::string(flag->LinkID().View()) + ":Boolean");
  // Both conditional jumps compare with False: JumpIfFalse tests for equal (IfEQI) and JumpIfTrue
  // for not equal (IfNEI). Neither compares with True, so a nonzero value other than True's still
  // counts as true.
  EXPECT_EQ(PrintTac(*code->Code()), "  Store True -> " + temporary + "\n  IfEQI " + temporary +
                                         ", False -> L1\n"
                                         "  PushParam \"hi\"\n"
                                         "  Intrinsic 131\n"
                                         "  IfNEI " +
                                         temporary +
                                         ", False -> L1\n"
                                         "  Jump -> L1\n"
                                         "L1:\n");
  for (const TacLine& line : *code->Code()) {
    // Besides its text, each emitted line must satisfy the operand rules of its opcode and carry
    // the token line set at the start.
    EXPECT_TRUE(MeetsOperandContract(line)) << PrintTacLine(line);
    EXPECT_EQ(line.line, 3);
  }
}

TEST_F(SemBaseTest, AppendingAValueWithoutCodeIsError1) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  const SourceRange where{4, 2, 4, 6};
  // A value without code is reported to the listener as error 1, at the range of the appended
  // value and not of the receiver.
  code->Append(NewSemValue(gOneOperand, &where));
  ASSERT_EQ(listener.Codes(), (std::vector<int32_t>{1}));
  EXPECT_EQ(listener.heard[0].range, where);
}

TEST_F(SemBaseTest, ConcatenateCodeAcceptsEitherMissing) {
  SemCode* a = NewSemCode(IRDataType(), nullptr);
  SemCode* b = NewSemCode(IRDataType(), nullptr);
  b->AddLine(TacOpcode::Nop);
  EXPECT_EQ(ConcatenateCode(nullptr, b), b);
  EXPECT_EQ(ConcatenateCode(a, nullptr), a);
  // The first value is extended in place and returned, while the second is drained. Code that
  // still needs the second one's lines has to clone it beforehand.
  EXPECT_EQ(ConcatenateCode(a, b), a);
  EXPECT_FALSE(a->Code()->IsEmpty());
  EXPECT_TRUE(b->Code()->IsEmpty());
}

TEST_F(SemBaseTest, AppendSemItemAddsCodeToCode) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  SemCode* more = NewSemCode(IRDataType(), nullptr);
  more->AddLine(TacOpcode::BeginTry);
  // The kind of the items decides: two code values are joined into one, while two identifiers form
  // a list.
  EXPECT_EQ(AppendSemItem(code, more), code);
  EXPECT_EQ(code->Code()->Head()->opcode, TacOpcode::BeginTry);
  EXPECT_TRUE(AppendSemItem(Id("a"), Id("b"))->IsList());
}

TEST_F(SemBaseTest, ACloneOfCodeCopiesItsLinesAndSharesItsResult) {
  SemCode* code = NewSemCode(IRDataType(kSInt32Type), nullptr);
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, code->GetAddr());
  SemBase* clone = code->Clone();
  // The lines are copied but the result operand is shared, so the original and the clone write to
  // the same temporary, and both list it.
  EXPECT_EQ(clone->GetAddr(), code->GetAddr());
  ASSERT_FALSE(clone->Code()->IsEmpty());
  EXPECT_NE(clone->Code()->Head(), code->Code()->Head());
  EXPECT_EQ(clone->Temporaries()->size(), 1U);
}

TEST_F(SemBaseTest, AKindAskedForWhatItLacksIsAnInternalFailure) {
  RecordingHandler failures;
  SemBase* identifier = Id("a");
  // The checks below pick failures by index, so the order of these calls matters: AddLine is 0,
  // NewTemp 1, Temporaries 2, SetType 3, Append 4 and Clone 5.
  identifier->AddLine(TacOpcode::Nop);
  EXPECT_EQ(identifier->NewTemp(IRDataType(kSInt32Type), nullptr, true, true), nullptr);
  EXPECT_EQ(identifier->Temporaries(), nullptr);
  NewSemValue(gOneOperand, nullptr)->SetType(IRDataType(kSInt16Type));
  NewSemBase()->Append(identifier);
  EXPECT_EQ(NewSemBase()->Clone(), nullptr);
  ASSERT_EQ(failures.calls.size(), 6U);
  EXPECT_EQ(failures.calls[0].message, "AddLine called on invalid SemBase type");
  EXPECT_EQ(failures.calls[3].message, "SetType is prohibited on SemValue");
  EXPECT_EQ(identifier->GetType(), IRDataType());
}

TEST_F(SemBaseTest, IdentifiersKeepTheTypeTheyAreGiven) {
  SemBase* list = AppendSem(Id("a"), Id("b"));
  // A type set on a list goes to each of its elements. Cloning an identifier drops the type again,
  // so a copy has to be given its own.
  list->SetType(IRDataType(kReal64Type));
  EXPECT_EQ(list->First()->GetType(), IRDataType(kReal64Type));
  EXPECT_EQ(list->First()->NextSibling()->GetType(), IRDataType(kReal64Type));
  EXPECT_TRUE(list->First()->Clone()->GetType().IsNoType());
}

}  // namespace
}  // namespace korvel
