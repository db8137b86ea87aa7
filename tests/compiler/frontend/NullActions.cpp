// Grammar actions that do nothing, so that a test sees what the grammar itself accepts and reports.

#include "compiler/frontend/GrammarActions.h"

namespace korvel {

// These definitions take the place of the real actions when a test is linked, so a program can
// contain one set or the other, not both. Each parameter list must match its declaration in the
// header: a differing one would define another overload and leave the declared function undefined
// for the linker. The parameters stay unnamed because none is read.
SemBase* CompileConst(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileDeclaration(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileNewObjectDeclaration(SemBase*, SemBase*) { return nullptr; }
// Actions without a result have an empty body; like the others they leave no state behind, so no
// later action depends on this one having run.
void BeginStaticDeclaration() {}
SemBase* CompileStaticDeclaration(SemBase*) { return nullptr; }
// The word handed in is not passed on, so whatever rule uses the result gets null instead of an
// identifier.
SemBase* ReservedWordAsIdentifier(SemBase*) { return nullptr; }
// No scope is opened, so the matching end action has nothing to close and the two need not
// balance.
SemBase* OpenMethodScope(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileFunction(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  return nullptr;
}
SemBase* CompileEndFunction(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileParameter(SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileMeParam() { return nullptr; }
SemBase* CompileMethodImplementsInterface(SemBase*, SemBase*) { return nullptr; }
void OpenPrototypeScope(SemBase*) {}
// Returns null and not its argument, although a validation might be expected to hand the
// declaration through; a valid and an invalid delegate look the same to the grammar.
SemBase* ValidateDelegateDeclaration(SemBase*) { return nullptr; }
SemBase* CompileClass(SemBase*) { return nullptr; }
SemBase* CompileEndClass(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileInheritance(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileImplements(SemBase*) { return nullptr; }
// Takes a token code by value instead of a semantic value; the code is ignored, so each scope
// keyword gives the same null.
SemBase* CompileScope(token::Code) { return nullptr; }
SemBase* OpenInterfaceScope(SemBase*) { return nullptr; }
SemBase* CompileInterface(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileAggregates(SemBase*) { return nullptr; }
SemBase* CompileProperty(SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompilePropertyBlock(SemBase*) { return nullptr; }
SemBase* CompileEndPropertyBlock(SemBase*, SemBase*) { return nullptr; }
SemBase* CompilePropertyAccessor(SemBase*) { return nullptr; }
SemBase* CompileEndPropertyAccessor(SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileEvent(SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
void BeginSoftDeclare() {}
void OpenExternalMethodScope(SemBase*) {}
SemBase* CompileExternDeclaration(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  return nullptr;
}
SemBase* CompileExternLib(SemBase*) { return nullptr; }
SemBase* CompileDeclareAttribute(SemBase*, SemBase*) { return nullptr; }
// The only action here that takes a source range; nothing is recorded from it.
void CompileInline68k(const SourceRange&) {}
SemBase* CompileEnum(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileEndEnum(SemBase*) { return nullptr; }
// No value is computed or stored, so repeated names and values out of range bring no report from
// here.
SemBase* CompileEnumValue(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileModule(SemBase*) { return nullptr; }
SemBase* CompileEndModule(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileStructure(SemBase*) { return nullptr; }
SemBase* CompileEndStructure(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileStructureField(SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileType(SemBase*) { return nullptr; }
SemBase* CompileTypeQualifier(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileQualifiedTypeName(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileTypeSpecialization(SemBase*, SemBase*) { return nullptr; }
SemBase* ArrayType(SemBase*, SemBase*) { return nullptr; }
SemBase* CountArrayDimensions(SemBase*) { return nullptr; }
SemBase* CompileAttribute(SemBase*, SemBase*) { return nullptr; }
// No comparison takes place: a list with the same attribute twice gives null just as an empty one
// does.
SemBase* CheckDuplicateAttributes(SemBase*) { return nullptr; }
void CompileMainProgram(SemBase*) {}
// Changes no state, so whatever recovery follows a syntax error is left to the parser.
void RecoverAtTopLevel() {}
// Neither this nor CloseScope touches the context's blocks, so the nesting stays as the test set
// it up, whatever text is parsed.
void OpenBlockScope() {}
void CloseScope() {}
SemBase* CompileStatementBlock(SemBase*) { return nullptr; }
SemBase* FinalizeTemporaries(SemBase*) { return nullptr; }
SemBase* CompileDebugEntry(SemBase*) { return nullptr; }
SemBase* CompileBreakStatement() { return nullptr; }
SemBase* CompileIf(SemBase*) { return nullptr; }
SemBase* CompileElseIf(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileEndIf(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileSingleLineIf(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileSelectCase(SemBase*) { return nullptr; }
// Needs no Select Case before it: there is no stored expression, and the answer is null at any
// time.
SemBase* PeekSelectExpr() { return nullptr; }
SemBase* OpenCaseBlock() { return nullptr; }
SemBase* CompileCase(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileCaseElse(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileEndSelect(SemBase*, SemBase*) { return nullptr; }
// Opening and closing a For scope are both empty, so a loop abandoned after an error leaves
// nothing open.
void OpenForScope() {}
void CloseForScope() {}
SemBase* CompileForLoop(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileNext(SemBase*, SemBase*, bool, SemBase*, SemBase*, SemBase*, SemBase*) {
  return nullptr;
}
SemBase* CompileForEachLoop(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileNextEachLoop(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileWhileLoop(SemBase*) { return nullptr; }
SemBase* CompileWend(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* CompileDoLoop(SemBase*) { return nullptr; }
SemBase* CompileLoopUntil(SemBase*, SemBase*, SemBase*, SemBase*) { return nullptr; }
// The block type is not compared with the enclosing blocks, so an Exit outside a matching loop
// draws no error from this action; a report in such a test comes from elsewhere. The same holds
// for Continue.
SemBase* CompileExit(BlockType, SemBase*) { return nullptr; }
SemBase* CompileContinue(BlockType, SemBase*) { return nullptr; }
// Neither jumps nor labels are remembered, so a GoTo to a label that does not exist passes without
// a report from here.
SemBase* CompileGoTo(SemBase*) { return nullptr; }
SemBase* CompileLabel(SemBase*) { return nullptr; }
SemBase* CompileReturn(SemBase*) { return nullptr; }
SemBase* OpenCatchScope(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileExceptionBlock(SemBase*, SemBase*, SemBase*) { return nullptr; }
SemBase* MakeDefaultExceptionHandler(SemBase*) { return nullptr; }
SemBase* CompileTry() { return nullptr; }
SemBase* CompileEndTry(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileRaise(SemBase*) { return nullptr; }
SemBase* CompileCallStatement(SemBase*) { return nullptr; }
SemBase* CompileRedim(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileAddRemoveHandler(SemBase*, SemBase*, SemBase*, bool) { return nullptr; }
SemBase* CompileRaiseEvent(SemBase*, SemBase*, ResultUsage) { return nullptr; }
SemBase* CompilePragma(SemBase*, SemBase*) { return nullptr; }
// The condition is not evaluated, and the actions for the other branches and the end are empty as
// well, so none of them selects a branch or asks for text to be skipped.
SemBase* CompileConditionalIf(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileConditionalIfStatement(SemBase*, SemBase*) { return nullptr; }
void CompileConditionalElseIf(SemBase*) {}
void CompileConditionalElse() {}
void CompileConditionalEndIf() {}
// The operator code and the operands' types are ignored. In a nested expression the null from the
// inner operation becomes an operand of the outer one, which is harmless because no operand is
// dereferenced.
SemBase* CompileBinop(SemBase*, int32_t, SemBase*) { return nullptr; }
SemBase* CompileNegation(SemBase*) { return nullptr; }
SemBase* CompileNotOperation(SemBase*) { return nullptr; }
SemBase* CompileAndOperation(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileOrOperation(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileXorOperation(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileIs(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileIsA(SemBase*, SemBase*) { return nullptr; }
SemBase* CompilePair(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileStringLiteral(SemBase*) { return nullptr; }
SemBase* CompileConstantLookup(SemBase*, SemBase*) { return nullptr; }
// No name is looked up, and the error code passed for a failed lookup goes unused, so an
// undeclared name is not reported by this action.
SemBase* CompileLookup(SemBase*, SemBase*, SemBase*, ResultUsage, ErrorCode, bool) {
  return nullptr;
}
SemBase* CompileScopeLookup(SemBase*, SemBase*, SemBase*, SemBase*, ResultUsage) { return nullptr; }
SemBase* CompileSelf() { return nullptr; }
SemBase* CompileMe() { return nullptr; }
SemBase* CompileSuper(SemBase*) { return nullptr; }
SemBase* CompileNew(SemBase*, SemBase*, bool) { return nullptr; }
SemBase* CompileCType(SemBase*, SemBase*) { return nullptr; }
SemBase* CompileGetType(SemBase*) { return nullptr; }
// The two overloads of CompileAddressOf are separate symbols to the linker, so both need a
// definition even though they do the same.
SemBase* CompileAddressOf(SemBase*, bool) { return nullptr; }
SemBase* CompileAddressOf(SemBase*, SemBase*, bool) { return nullptr; }
// The element type comes by reference and is not read; no array is built, even for an empty
// argument list.
SemBase* BuildArrayFromArguments(SemBase*, const IRDataType&) { return nullptr; }

}  // namespace korvel
