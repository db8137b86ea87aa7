// Turns the compiler's symbols into the debugger records of a machine-code compilation.
#pragma once

#include <memory>
#include <vector>

#include "compiler/backends/DebuggerSymbols.h"
#include "text/KORVstring.h"

namespace korvel {

class ClassSymbol;
class EnumSymbol;
class GlobalSymbolTable;
class LocalSymbolTable;
class LocalTableRegistry;
class MemberSymbol;
class ModuleSymbol;
class StructureSymbol;
class TypeSymbol;

// One table per method scope that holds a variable written in the source, in registration order.
void CopyLocalSymbolsToDebugData(const KORVstring& unitName, const LocalTableRegistry& scopes,
                                 DebugData& debug);

// The source variables of one scope, in declaration order; compiler temporaries are left out.
std::unique_ptr<DebugSymbolTable> ConvertSymbolTable(const KORVstring& unitName,
                                                     const LocalSymbolTable& scope);

// The tables of the program's classes, interfaces, generic parameters, delegates, structures,
// enumerations and top-level modules. A class's table begins with its superclass's finished table,
// last entry first, followed by its own entries.
void CopyGlobalSymbolsToDebugData(const GlobalSymbolTable& decls, DebugData& debug);

// The type declarations of the table in table order, then those of each of its modules in turn.
void CollectTypeDeclarations(const MemberSymbol& decls, std::vector<TypeSymbol*>& out);

// Null for a hidden class or module. The class's table has one entry per property that is not
// hidden; the module's also holds the tables of its nested modules.
std::unique_ptr<DebugSymbolTable> ConvertClassDeclarationTable(const ClassSymbol& src);
std::unique_ptr<DebugSymbolTable> ConvertModuleDeclarationTable(const ModuleSymbol& src);
// One entry per field; an array field is named by its element and count, as Int16(10), and a
// fixed-length string by its length, as String*20.
std::unique_ptr<DebugSymbolTable> ConvertStructureDeclarationTable(const StructureSymbol& src);
std::unique_ptr<DebugEnumTable> ConvertEnumDeclaration(const EnumSymbol& src);

}  // namespace korvel
