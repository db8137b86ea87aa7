// The compile-and-run object behind each script object: it keeps the source text, the context
// object and the host members that the script may call, and raises the object's events. The two
// flavours differ only in how they raise them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "abi/PluginRecords.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "support/SimpleVector.h"
#include "text/KORVstring.h"

namespace korvel {

// The states that a script object's State property shows.
enum ScriptState : int32_t {
  kStateReady = 0,
  kStateRunning = 1,
  kStateCompleted = 2,
  kStateAborted = 3,
};

enum OptimizationLevel : int32_t {
  kOptimizationLevelNone = 0,
  kOptimizationLevelLow = 1,
  kOptimizationLevelHigh = 2,
};

// A function that the script may call: a library function or a method of the context object.
struct HostMethod {
  CodeAddress mEntry = nullptr;
  KORVstring mDeclaration;
  bool mIsContextMember = false;
};

// A property of the context object; a missing accessor is null.
struct HostProperty {
  CodeAddress mGetter = nullptr;
  CodeAddress mSetter = nullptr;
  intptr_t mParameter = 0;
  KORVstring mDeclaration;
};

// What the compiler and the JIT made of the source: translated code and what it keeps alive.
class CompiledProgram;
class SourceLines;

// The engine hears of its compilations' errors and warnings as their listener. The base answers
// false to errors and ignores warnings.
class ScriptEngine : public ErrorListener {
 public:
  explicit ScriptEngine(HostObject hostObject);
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;
  virtual ~ScriptEngine();

  // The script's output, and its requests for input. Input answers the text in a new array of
  // exactly its length, or null for an empty answer.
  virtual void Print(std::string_view text);
  virtual std::unique_ptr<char[]> Input(std::string_view prompt, int32_t* answerLength);
  // Lets the host do its other work while the script runs.
  void Yield();

  // Each of these drops the compiled code.
  void SetSource(const char* bytes, int32_t length);
  void SetContext(HostObject context);
  void RegisterHostMethod(CodeAddress entry, bool isContextMember, const char* declaration);
  void RegisterHostProperty(CodeAddress getter, CodeAddress setter, intptr_t parameter,
                            const char* declaration);
  void ClearHostMembers();

  // True when compiled code exists afterwards.
  virtual bool Compile(int32_t level);
  void Run();

  // An exception that the script did not catch.
  virtual void RuntimeError(HostObject exception) = 0;

  // While the engine compiles, or its code is on the stack, neither the source nor the context
  // may change under it.
  bool InUse() const { return mCompileDepth > 0 || mRunDepth > 0; }
  bool HasCompiledCode() const { return mProgram != nullptr; }

  HostObject GetHostObject() const { return mHostObject; }
  HostObject GetContext() const { return mContext; }
  // The UTF-8 source followed by one line feed; empty before any source was set.
  std::string_view SourceText() const;
  // The index of the source's lines, made when first asked for and kept until the source changes.
  const SourceLines& SourceLineIndex() const;
  const SimpleVector<HostMethod>& HostMethods() const { return mHostMethods; }
  const SimpleVector<HostProperty>& HostProperties() const { return mHostProperties; }

 protected:
  // Counts one level of compiling, or of running, for as long as it lives.
  class DepthGuard {
   public:
    explicit DepthGuard(int32_t& depth) : mDepth(depth) { ++mDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    ~DepthGuard() { --mDepth; }

   private:
    int32_t& mDepth;
  };

 private:
  void DropCompiledProgram();

  HostObject mHostObject;  // Owns the engine; not locked.
  std::unique_ptr<char[]> mSourceText;
  uint32_t mSourceLength = 0;
  mutable std::unique_ptr<SourceLines> mSourceLines;
  HostObject mContext = nullptr;  // Locked by the script object.
  SimpleVector<HostMethod> mHostMethods;
  SimpleVector<HostProperty> mHostProperties;
  std::unique_ptr<CompiledProgram> mProgram;
  int32_t mCompileDepth = 0;
  int32_t mRunDepth = 0;
};

// The engine of a KvScript object.
class KvScriptEngine final : public ScriptEngine {
 public:
  using ScriptEngine::ScriptEngine;
  void Print(std::string_view text) override;
  std::unique_ptr<char[]> Input(std::string_view prompt, int32_t* answerLength) override;
  void RuntimeError(HostObject exception) override;
  bool CompilerError(const DiagnosticRecord& record) override;
};

// The engine of a ZumiScript object: one report per line, with locations and details.
class ZumiScriptEngine final : public ScriptEngine {
 public:
  using ScriptEngine::ScriptEngine;
  void Print(std::string_view text) override;
  std::unique_ptr<char[]> Input(std::string_view prompt, int32_t* answerLength) override;
  bool Compile(int32_t level) override;
  void RuntimeError(HostObject exception) override;
  bool CompilerError(const DiagnosticRecord& record) override;
  void CompilerWarning(const DiagnosticRecord& record) override;

 private:
  // Of the last report in this compilation, if any.
  std::optional<int32_t> mLastErrorLine;
  std::optional<int32_t> mLastWarningLine;
};

}  // namespace korvel
