// How TAC names a run-time routine: tac_Intrinsic takes one of these shared operands, and the back
// ends and the engine turn its number into the routine's link name through IntrinsicNames.
#pragma once

#include "abi/Intrinsics.h"
#include "compiler/core/tac/TacAddr.h"
#include "support/SimpleVector.h"
#include "text/KORVstring.h"

namespace korvel {

// The Int32 constant holding the routine's number, made on first request and shared by every
// compilation of the process; it is not a literal of any pool. Null after an internal failure
// for a number outside the table.
TacAddr* IntrinsicTacAddr(Intrinsic routine);

// The link names by number; slot 0 is empty.
const SimpleVector<KORVstring>& IntrinsicNames();

}  // namespace korvel
