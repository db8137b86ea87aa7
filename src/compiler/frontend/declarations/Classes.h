// Classes, their members' scopes, and interfaces.
#pragma once

#include <cstdint>

#include "compiler/core/symbols/Symbol.h"
#include "compiler/lexer/Lexer.h"

namespace korvel {

class ClassSymbol;
class DeclarationSymbol;
class InterfaceSymbol;
class SemBase;
class SemCode;
class Symbol;

// Answers the value that the end of the class takes back.
SemBase* CompileClass(SemBase* name);
SemBase* CompileEndClass(SemBase* name, SemBase* scopeValue, SemBase* members);
// The second value is not used.
SemBase* CompileInheritance(SemBase* type, SemBase* unused);
SemBase* CompileImplements(SemBase* type);
// The scope of a member, by its keyword: Public, Private, Protected or Global.
SemBase* CompileScope(token::Code keyword);
// Opens the interface's scope once its header line is read; answers the scope's index.
SemBase* OpenInterfaceScope(SemBase* name);
// Closes the scope that OpenInterfaceScope opened.
SemBase* CompileInterface(SemBase* name, SemBase* code);
SemBase* CompileAggregates(SemBase* types);

// Code whose result (a Ptr) is the run-time record of the class or interface, made on first use.
SemCode* LookupClassRecord(ClassSymbol* declaration);
SemCode* LookupInterfaceRecord(InterfaceSymbol* declaration);
// Whether the type has a record function: not a class or interface of the script whose body lay
// in a false #If branch.
bool HasRecordFunction(const Symbol* declaration);
// Error UndefinedIdentifier at each line that asked for the record of a type that has none.
void ReportTypesWithoutRecords();

}  // namespace korvel
