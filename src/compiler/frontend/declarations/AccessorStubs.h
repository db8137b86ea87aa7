// The small functions whose addresses the class records hold besides the methods and accessors a
// script writes: accessor stubs that give a stored property the calling shape of an accessor, and
// introspection stubs through which a host reads and writes properties and calls methods with
// Variants. A stub depends only on a type or a signature, so one serves every member of that shape
// in the compilation; each Lookup makes it on first use and answers its link name.
//
// Calling shapes:
//   typed getter          (object, data offset) -> value
//   typed setter          (object, data offset, value)
//   shared getter         () -> value, of one shared stored property
//   shared setter         (value)
//   introspection getter  (accessor, object, selector) -> Variant
//   introspection setter  (accessor, object, selector, value As Variant)
//   method invoker        (function, object, arguments As Variant()) -> Variant, for a function
// The introspection stubs of shared properties pass neither the object nor the selector to the
// accessor, as a shared accessor takes neither.
#pragma once

#include "text/KORVstring.h"

namespace korvel {

class MethodSymbol;
class PropertySymbol;

KORVstring LookupGetterStub(const PropertySymbol* property);
KORVstring LookupSetterStub(const PropertySymbol* property);
KORVstring LookupInvokerGetterStub(const PropertySymbol* property);
KORVstring LookupInvokerSetterStub(const PropertySymbol* property);
KORVstring LookupInvokerStub(const MethodSymbol* method);

}  // namespace korvel
