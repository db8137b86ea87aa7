// Compiled loops call the yield function so that the host can handle its events while a script
// runs. This pass makes those calls cheap: every call goes to a small function "__Yield" of the
// module, which counts calls down and on one call in a few calls "__YieldCheckClock"; that reads
// the processor's cycle counter, calls the yield function once the counter has passed a deadline,
// and then sets the next deadline. A function that yields counts in a copy of the count that the
// optimizer can keep in a register, and hands the count over in memory only around its calls. The
// pass runs before the inliner, which takes "__Yield" in.
#pragma once

#include <cstdint>
#include <string>

#include <llvm/IR/PassManager.h>

namespace korvel {

// Cycles from one yield to the next.
inline constexpr uint64_t kYieldIntervalCycles = 166'666'667;
// Reading the cycle counter costs many rounds of a small loop, so it is read on one call in these
// while calls are cheap: once the calls between two reads took more than this share of the
// interval, it is read on the next call, so that slow rounds still yield once per interval.
inline constexpr uint32_t kYieldCallsBetweenReads = 64;

class YieldThrottlePass : public llvm::PassInfoMixin<YieldThrottlePass> {
 public:
  explicit YieldThrottlePass(std::string yieldName) : mYieldName(std::move(yieldName)) {}

  // Leaves a module that does not declare the yield function as it is. One that does gets the
  // deadline "__gNextYieldTime", 0 at first so that the first call yields, the counter's value at
  // the last read "__gLastClockRead", the count of calls "__gYieldCountdown" before the next read
  // of the counter, and the two functions.
  llvm::PreservedAnalyses run(llvm::Module& module, llvm::ModuleAnalysisManager& analyses);
  static bool isRequired() { return true; }

 private:
  std::string mYieldName;
};

}  // namespace korvel
