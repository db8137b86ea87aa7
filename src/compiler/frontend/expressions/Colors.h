// The read-only members of a Color value: its 8-bit channels Red, Green, Blue and Alpha, computed
// in place, and Hue, Saturation, Value, Cyan, Magenta and Yellow, which the host computes.
#pragma once

namespace korvel {

class KORVstring;
class SemBase;
class SemCode;

// Letter case is ignored.
bool IsColorMember(const KORVstring& name);
// The member must be one; the colour may be any value that converts to Color.
SemCode* HandleColorMethodCall(SemBase* color, SemBase* member);

}  // namespace korvel
