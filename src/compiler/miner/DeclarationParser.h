// The declaration pass: one reading of a source text, before it is compiled, that finds every
// class, interface, module, structure, enumeration, method, property, event, delegate and constant
// it declares, without compiling a method body. Every type and constant it meets stays a name; the
// Miner resolves them once all units of a compilation are known.
#pragma once

#include <memory>

#include "text/KORVstring.h"

namespace korvel {

class ErrorListener;
class MemberSymbol;
class MethodSymbol;
class PropertySymbol;
class UnitSymbol;

// Reads the declarations of a whole text into a unit of that name. Every mistake found is reported
// to the listener (which may be null) as a syntax error at its line, and then the answer is null: a
// text whose declarations cannot be read is not compiled.
std::unique_ptr<UnitSymbol> ParseDeclarationString(const KORVstring& unitName, const char* text,
                                                   ErrorListener* listener);
// The same reading, answering the unit even after a mistake, with every declaration that could not
// be read left out, so that the rest of the text can still be checked; failed tells whether a
// mistake was reported.
std::unique_ptr<UnitSymbol> ReadDeclarations(const KORVstring& unitName, const char* text,
                                             ErrorListener* listener, bool& failed);

// One declaration of a host member, such as "Shared Function Now() As Double". The answer is null
// when the text declares no method (or property). A method of a class is given its owner, so that
// an instance method takes the implicit self.
std::unique_ptr<MethodSymbol> ExtractMethodDeclaration(const char* text, MemberSymbol* owner);
std::unique_ptr<PropertySymbol> ExtractPropertyDeclaration(const char* text);

}  // namespace korvel
