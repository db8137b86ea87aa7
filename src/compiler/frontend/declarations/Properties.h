// Properties, stored or with accessors, and events.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompileProperty(SemBase* name, SemBase* bounds, SemBase* type, SemBase* defaultValue);
// Answers the value that the end of the block takes back.
SemBase* CompilePropertyBlock(SemBase* name);
SemBase* CompileEndPropertyBlock(SemBase* name, SemBase* accessors);
// An accessor is named by the identifier on its first line, such as Get or Set.
SemBase* CompilePropertyAccessor(SemBase* keyword);
SemBase* CompileEndPropertyAccessor(SemBase* keyword, SemBase* endKeyword, SemBase* scope,
                                    SemBase* body);
// Called in the scope of the event's parameters. The fourth value is not used.
SemBase* CompileEvent(SemBase* name, SemBase* parameters, SemBase* returnType, SemBase* passed);

}  // namespace korvel
