// The link names of declarations: the names under which compiled code, the class records, the back
// ends and the host find functions and storage. A container's name is its containers' names and its
// own, joined by "."; a method's adds its flags and its signature.
#pragma once

#include "text/KORVstring.h"

namespace korvel {

class MemberSymbol;
class TypeSymbol;

// First the containers, from the root down; then the members, which read their containers' names.
void ComputeModuleLinkIDs(const KORVstring& prefix, MemberSymbol& module);
void ComputeModuleMemberLinkIDs(MemberSymbol& module);

}  // namespace korvel
