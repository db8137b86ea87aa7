// How the front end finds what the declaration pass made for the block that the grammar has come
// to: the declaration that a block's header names, the declaration of the block it is in, and the
// members of an enumeration or structure.
//
// The two passes read alike a text without syntax errors whose false #If branches hold whole
// blocks, and in it every lookup here finds what it looks for. After a syntax error, or past a
// false branch, they may read the rest apart, and a lookup misses: it answers null, and its caller
// goes on without the declaration. Such a miss is no internal failure, and the first one past a
// branch is a Syntax error of its own. A miss in any other text is an internal failure.
#pragma once

#include "compiler/core/symbols/Symbol.h"

namespace korvel {

class ClassSymbol;
class ConstantSymbol;
class DeclarationSymbol;
class EnumSymbol;
class FieldSymbol;
class MemberSymbol;
class PropertySymbol;
class SemBase;
class StructureSymbol;

// The declaration of the kind that a block's header names, read in the container on the header's
// line.
MemberSymbol* HeaderDeclaration(MemberSymbol* container, SemBase* name, Symbol::KindId kind);
// The same for a type's header, in the enclosing class or module. Another type of the name there
// is error 22.
DeclarationSymbol* GetExpectedTypeDeclaration(SemBase* name, Symbol::KindId kind);

// The declaration of the innermost open block of its kind, whose clauses, members and end the
// grammar has come to.
ClassSymbol* OpenClass();
PropertySymbol* OpenProperty();
EnumSymbol* OpenEnumeration();
StructureSymbol* OpenStructure();

// The member that the name declares in the open enumeration or structure: the newest of the name.
ConstantSymbol* DeclaredMember(const EnumSymbol& enumeration, SemBase* name);
FieldSymbol* DeclaredMember(const StructureSymbol& structure, SemBase* name);

}  // namespace korvel
