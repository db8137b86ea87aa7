/*
 * Tests how labels are numbered, matched by name and reported when they are used but not placed.
 * NamedLabel makes a label on first use, MarkLabelDefined records that it was placed, and
 * ReportUndefinedLabels reports the rest at the given range. BeginMethodLabels and EndMethodLabels
 * enclose a method, which has names of its own; the end reports the method's missing labels and
 * brings back those of the main program.
 */
#include <gtest/gtest.h>

#include "compiler/core/context/SrcContext.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using LabelTest = CompileFixture;

int32_t Number(const TacAddr* label) { return label->GetValue().SInt32(); }

TEST_F(LabelTest, NumberedAndNamedLabelsShareOneCounter) {
  TacAddr* first = NewLabel();
  // A numbered label is the shared literal of its number, so the pointers are equal.
  EXPECT_EQ(first, context.GetLiteral(1, kSInt32Type));
  TacAddr* named = context.NamedLabel(KORVstring("Done"));
  TacAddr* third = NewLabel();
  EXPECT_EQ(Number(named), 2);
  EXPECT_EQ(third, context.GetLiteral(3, kSInt32Type));
  // The named label took number 2 from the counter but is an operand of its own, distinct from the
  // literal 2.
  EXPECT_NE(named, context.GetLiteral(2, kSInt32Type));
}

TEST_F(LabelTest, NamesMatchWithoutRegardToLetterCase) {
  TacAddr* done = context.NamedLabel(KORVstring("Done"));
  EXPECT_EQ(context.NamedLabel(KORVstring("DONE")), done);
  context.MarkLabelDefined(KORVstring("done"));
  EXPECT_EQ(context.NamedLabel(KORVstring("Done")), done);
  // Marked a second time, in another spelling; no diagnostic may come of it.
  context.MarkLabelDefined(KORVstring("Done"));
  context.ReportUndefinedLabels(SourceRange::Line(9));
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(LabelTest, LabelsNeverPlacedAreReportedAsFirstWritten) {
  context.NamedLabel(KORVstring("Later"));
  context.NamedLabel(KORVstring("Placed"));
  context.NamedLabel(KORVstring("Missing"));
  // Finds the first label again, so the report has two entries, not three, and keeps the spelling
  // "Later".
  context.NamedLabel(KORVstring("LATER"));
  context.MarkLabelDefined(KORVstring("placed"));
  context.ReportUndefinedLabels(SourceRange::Line(4));
  ASSERT_EQ(listener.heard.size(), 2U);
  for (const auto& heard : listener.heard) {
    EXPECT_EQ(heard.code, static_cast<int32_t>(ErrorCode::JumpToMissingLabel));
    EXPECT_EQ(heard.range, SourceRange::Line(4));
  }
  EXPECT_EQ(listener.heard[0].info, (decltype(listener.heard[0].info){{"Label", "Later"}}));
  EXPECT_EQ(listener.heard[1].info, (decltype(listener.heard[1].info){{"Label", "Missing"}}));
}

TEST_F(LabelTest, PlacingALabelNeverNamedIsAnInternalFailure) {
  RecordingHandler failures;
  // Marking does not create a label: a name that NamedLabel has not seen is the compiler's
  // mistake, not the user's, and so does not go to the listener.
  context.MarkLabelDefined(KORVstring("Nowhere"));
  ASSERT_EQ(failures.calls.size(), 1U);
  EXPECT_EQ(failures.calls[0].message,
            "Trying to claim a label is defined with never actually creating it.");
}

// GoTo Skip at top level, then a method, then Skip: at top level.
TEST_F(LabelTest, AMethodBetweenAGoToAndItsLabelLeavesTheMainProgramsLabels) {
  TacAddr* skip = context.NamedLabel(KORVstring("Skip"));

  context.BeginMethodLabels();
  // The main program's Skip is set aside during the method, so the same name makes a new label.
  TacAddr* inner = context.NamedLabel(KORVstring("Skip"));
  EXPECT_NE(inner, skip);
  context.NamedLabel(KORVstring("Again"));
  context.MarkLabelDefined(KORVstring("Again"));
  // Reports the method's own Skip, which was not placed. Again was placed, and the main program's
  // Skip is not judged yet.
  context.EndMethodLabels(SourceRange::Line(6));
  ASSERT_EQ(listener.heard.size(), 1U);
  EXPECT_EQ(listener.heard[0].info, (decltype(listener.heard[0].info){{"Label", "Skip"}}));

  EXPECT_EQ(context.NamedLabel(KORVstring("skip")), skip);
  context.MarkLabelDefined(KORVstring("Skip"));
  context.ReportUndefinedLabels(SourceRange::Line(9));
  // Still the one entry from the method, since the main program's Skip has now been placed.
  EXPECT_EQ(listener.heard.size(), 1U);
}

TEST_F(LabelTest, EachMethodStartsWithoutLabels) {
  context.BeginMethodLabels();
  context.NamedLabel(KORVstring("Top"));
  context.MarkLabelDefined(KORVstring("Top"));
  context.EndMethodLabels(SourceRange::Line(2));
  context.BeginMethodLabels();
  RecordingHandler failures;
  // Top was placed in the first method, but the second starts with no names, so marking it fails
  // as for a label never made.
  context.MarkLabelDefined(KORVstring("Top"));
  EXPECT_EQ(failures.calls.size(), 1U);
  context.EndMethodLabels(SourceRange::Line(5));
  EXPECT_TRUE(listener.heard.empty());
}

}  // namespace
}  // namespace korvel
