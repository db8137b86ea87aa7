// A script's class record as a host uses it on an object that the script hands over while it runs,
// here by raising it: properties read and written through the accessor and introspection stubs of
// their entries, and methods called through their invoker stubs with arguments in an array of
// Variants.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "abi/RuntimeRecords.h"
#include "compiler/backends/llvm/LLVMCodeStorage.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "compiler/driver/Compiler.h"
#include "host/HostObjects.h"
#include "host/ScriptHost.h"
#include "plugin/CompileSetup.h"
#include "plugin/HostCallbacks.h"
#include "plugin/ScriptCompile.h"
#include "plugin/jit/ScriptJit.h"
#include "tests/plugin/PluginFixture.h"
#include "text/KORVstring.h"

namespace korvel {
namespace {

// The text of a string whose reference the caller hands over.
std::string Adopted(StringRecord* record) {
  // Adopt takes over the caller's reference without adding one, so the record is released when
  // text goes out of scope. The bytes are copied out before that.
  KORVstring text;
  text.Adopt(record);
  return std::string(text.View());
}

// Finds the host's routine by name at each call. Nothing checks the signature, so the function
// type given here must match the routine exactly.
template <typename Function>
Function Routine(const char* name) {
  return reinterpret_cast<Function>(ScriptResolve(name));
}

// The Variant comes with a reference that the caller must give back with UnlockObject, as with
// StringVariant below.
HostObject IntegerVariant(int32_t value) {
  return Routine<HostObject (*)(int32_t)>("Int32ToVariant")(value);
}
HostObject StringVariant(const char* text) {
  // The named string keeps its record alive during the call that reads it.
  const KORVstring string(text);
  return Routine<HostObject (*)(StringRecord*)>("StringToVariant")(string.Record());
}
int32_t IntegerOf(HostObject variant) {
  return Routine<int32_t (*)(HostObject)>("VariantToInt32")(variant);
}
// VariantToString hands over a reference to the text, which Adopted releases. The Variant itself
// stays the caller's to unlock.
std::string TextOf(HostObject variant) {
  return Adopted(Routine<StringRecord* (*)(HostObject)>("VariantToString")(variant));
}

// Names must match in letter case too, as the record spells them. The result points into the class
// record, so it is good for as long as the record is; null means that there is no such property.
const PropertyEntry* Property(const ClassInfo* record, std::string_view name) {
  for (int32_t index = 0; index < record->mPropertyCount; ++index) {
    const PropertyEntry& entry = record->mProperties[index];
    // An entry may lack a name, so that is tested before the name is read.
    if (entry.mMember.mName and KORVstring(entry.mMember.mName).View() == name) return &entry;
  }
  return nullptr;
}

// Goes by name alone, so of several overloads it would return the first.
const MethodEntry* Method(const ClassInfo* record, std::string_view name) {
  for (int32_t index = 0; index < record->mMethodCount; ++index) {
    const MethodEntry& entry = record->mMethods[index];
    if (entry.mMember.mName and KORVstring(entry.mMember.mName).View() == name) return &entry;
  }
  return nullptr;
}

// The shapes of the stubs, as a host calls them.
using IntegerGetter = int32_t (*)(HostObject, int32_t);
using IntegerSetter = void (*)(HostObject, int32_t, int32_t);
using StringGetter = StringRecord* (*)(HostObject, int32_t);
using StringSetter = void (*)(HostObject, int32_t, StringRecord*);
using SharedIntegerGetter = int32_t (*)();
using IntrospectionGetter = HostObject (*)(CodeAddress, HostObject, int32_t);
using IntrospectionSetter = void (*)(CodeAddress, HostObject, int32_t, HostObject);
using Invoker = HostObject (*)(CodeAddress, HostObject, HostObject);

// What the host saw of the object the script handed it, in order.
std::vector<std::string> gSeen;

// Returns nothing, which lets Inspect record a failure and leave in one statement.
void See(std::string what) { gSeen.push_back(std::move(what)); }

// Takes the object through one sequence in which later steps build on earlier ones: count goes
// from 5 to 7 to 12 and ends at 26 after Add, so moving a step changes the expected trace. Each
// Variant that a stub or helper returns is unlocked once it has been read.
void Inspect(HostObject object) {
  const ClassInfo* record = ClassOf(object)->mClassInfo;
  if (!record) return See("no record");
  const PropertyEntry* count = Property(record, "count");
  const PropertyEntry* label = Property(record, "label");
  const PropertyEntry* title = Property(record, "Title");
  const PropertyEntry* total = Property(record, "total");
  const PropertyEntry* level = Property(record, "Level");
  const MethodEntry* add = Method(record, "Add");
  // Stops here if a name was not found, since the steps below dereference each of these entries.
  if (!count or !label or !title or !total or !level or !add) return See("missing entries");

  // A stored property through its typed stubs and its introspection stubs.
  See("count " +
      std::to_string(reinterpret_cast<IntegerGetter>(count->mGetter)(object, count->mDataOffset)));
  // The typed stubs take the object and the offset of the field in it. Writing 7 over the initial
  // 5 lets the next read show that the value was really stored.
  reinterpret_cast<IntegerSetter>(count->mSetter)(object, count->mDataOffset, 7);
  // The introspection getter is handed the typed getter and wraps its result in a Variant, so one
  // calling shape serves properties of different types.
  HostObject seven = reinterpret_cast<IntrospectionGetter>(count->mIntrospectionGetter)(
      count->mGetter, object, count->mDataOffset);
  See("count as Variant " + std::to_string(IntegerOf(seven)));
  UnlockObject(seven);
  HostObject twelve = IntegerVariant(12);
  // The counterpart for writing: it unwraps the Variant and passes the value to the typed setter.
  // This leaves count at 12, the value that Add starts from.
  reinterpret_cast<IntrospectionSetter>(count->mIntrospectionSetter)(count->mSetter, object,
                                                                     count->mDataOffset, twelve);
  UnlockObject(twelve);

  // A stored string keeps a reference of its own, and the getter gives one to its caller.
  const KORVstring text("lbl");
  // The local text keeps its own reference, and the getter's is released by Adopted, so neither
  // touches the one that the property holds.
  reinterpret_cast<StringSetter>(label->mSetter)(object, label->mDataOffset, text.Record());
  See("label " +
      Adopted(reinterpret_cast<StringGetter>(label->mGetter)(object, label->mDataOffset)));

  // A computed property through its accessors.
  HostObject renamed = StringVariant("t");
  // Runs the script's Set block, which stores t in label over the earlier lbl.
  reinterpret_cast<IntrospectionSetter>(title->mIntrospectionSetter)(title->mSetter, object,
                                                                     title->mDataOffset, renamed);
  UnlockObject(renamed);
  // Runs the Get block, which puts brackets around label, so the result is <t>. That proves that
  // both accessors ran and the text was not simply stored.
  HostObject shown = reinterpret_cast<IntrospectionGetter>(title->mIntrospectionGetter)(
      title->mGetter, object, title->mDataOffset);
  See("Title " + TextOf(shown));
  UnlockObject(shown);

  // Shared properties: the selector reaches no accessor, and no object is needed.
  See("total " + std::to_string(reinterpret_cast<SharedIntegerGetter>(total->mGetter)()));
  // The null object and the arbitrary 123 would do harm if the stub used them as an instance and
  // an offset; for a shared property it must ignore both.
  HostObject sum = reinterpret_cast<IntrospectionGetter>(total->mIntrospectionGetter)(
      total->mGetter, nullptr, 123);
  See("total as Variant " + std::to_string(IntegerOf(sum)));
  UnlockObject(sum);
  HostObject five = IntegerVariant(5);
  // Level has a Set block that stores 5 in the shared stash, and the getter below reads it back,
  // again without an object.
  reinterpret_cast<IntrospectionSetter>(level->mIntrospectionSetter)(level->mSetter, nullptr, 7,
                                                                     five);
  UnlockObject(five);
  HostObject stashed = reinterpret_cast<IntrospectionGetter>(level->mIntrospectionGetter)(
      level->mGetter, nullptr, 7);
  See("Level " + std::to_string(IntegerOf(stashed)));
  UnlockObject(stashed);

  // A method with its arguments in an array: the ByRef one gets a copy.
  HostObject arguments = Routine<HostObject (*)(int32_t, int32_t, ...)>("CreateArray")(
      1, static_cast<int32_t>(ArrayElementCode::kObject), 1);
  // The array has one dimension with upper bound 1, so its indexes are 0 and 1, one for each
  // parameter of Add. Its elements are reached through the table of its implementation.
  const ArrayImplementationTable* table = reinterpret_cast<ArrayObject*>(arguments)->mTable;
  // The casts to a single index fit because the array has one dimension.
  auto set = reinterpret_cast<void (*)(HostObject, HostObject, int32_t)>(table->mSetChecked);
  auto get = reinterpret_cast<HostObject (*)(HostObject, int32_t)>(table->mGetChecked);
  HostObject three = IntegerVariant(3);
  HostObject ten = IntegerVariant(10);
  set(arguments, three, 0);
  set(arguments, ten, 1);
  // The array holds references of its own, so the local ones can go before the call.
  UnlockObject(three);
  UnlockObject(ten);
  // The invoker unpacks the array, calls the method's function on the object and wraps the result.
  // Add bumps its copy of 10 to 11 and returns 12 + 3 + 11 = 26.
  HostObject result = reinterpret_cast<Invoker>(add->mInvoker)(add->mFunction, object, arguments);
  See("Add " + std::to_string(IntegerOf(result)));
  UnlockObject(result);
  // Still 10, not 11: the increment went to the copy, so a host does not get ByRef results back
  // through the array.
  HostObject unchanged = get(arguments, 1);
  See("ByRef argument " + std::to_string(IntegerOf(unchanged)));
  UnlockObject(unchanged);
  // The array goes last, since its second element was still read after the call.
  UnlockObject(arguments);
  // The typed getter sees 26 as well, so Add worked on this very object.
  See("count " +
      std::to_string(reinterpret_cast<IntegerGetter>(count->mGetter)(object, count->mDataOffset)));
}

// The host's raising, which receives the object while its class and code are those of the run.
void InspectAndRaise(HostObject exception) {
  // The inspection comes before the raise, which hands the exception on and starts to unwind the
  // script.
  Inspect(exception);
  // This name is looked up in the host, not in the program's bindings, so it reaches the real
  // routine and does not come back to this function.
  Routine<void (*)(HostObject)>("RuntimeRaiseException")(exception);
}

// Compiles as a script object does, with the raising bound to the inspection.
std::unique_ptr<CompiledProgram> CompileWithInspection(ScriptEngine& engine, const char* text) {
  CompileOptions options;
  options.mUseLLVM = true;
  options.mBuildTarget = HostBuildTarget();
  options.mIntrinsicNames = IntrinsicNames();
  options.mDataLayout = JitDataLayout();
  // The same map goes to the resolving of symbols and then to the bindings, so the bindings must
  // be made after the symbols are resolved.
  const std::unique_ptr<HostEntryMap> entries = MakeHostEntryMap();
  const KORVstring unitName = ScriptUnitName(engine);
  const KORVstring source(text, kEncodingASCII);
  ScriptDiagnostics diagnostics(engine);
  const std::unique_ptr<GlobalSymbolTable> symbols =
      ResolveScriptSymbols(engine, options.mBuildTarget, source, entries.get(), diagnostics);
  // A symbol table can exist although a declaration failed, so both are checked.
  if (!symbols || diagnostics.DeclarationsFailed()) return nullptr;
  options.SetErrorListener(&engine);
  // Unlike a program compiled without it, the script gets the restrictions that an application's
  // script has.
  options.mSandbox = true;
  SmartRef<CodeStorage> code = Compile(options, source, unitName, symbols.get());
  if (!code.IsValid()) return nullptr;
  JitBindings bindings = EngineJitBindings(*entries);
  // The map already has an entry for this routine. The test relies on the one appended here being
  // bound in its place, which is what leads the script's Raise to Inspect.
  bindings.mEntries.emplace_back("RuntimeRaiseException",
                                 reinterpret_cast<const void*>(&InspectAndRaise));
  return CompiledProgram::Create(code.As<LLVMCodeStorage>(), 0, bindings, &engine, symbols.get());
}

class IntrospectionTest : public PluginFixture {};

TEST_F(IntrospectionTest, AHostReachesAScriptsPropertiesAndMethodsThroughTheClassRecord) {
  Script script("ZumiScript");
  std::vector<std::string> errors;
  // Compiler errors are kept with their line, so a mistake in the script below shows up as text
  // and not just as a null program.
  script.OnCompilerError([&](const ScriptLocation& where, int32_t code, const ScriptDetails&) {
    errors.push_back("line " + std::to_string(where.mLine) + ": " + std::to_string(code));
    return false;
  });
  // The trace is a global that outlives a test, so it starts empty here.
  gSeen.clear();
  // Gauge inherits RuntimeException because Raise needs an exception; that is how the object gets
  // to the host while the program is still running.
  std::unique_ptr<CompiledProgram> program =
      CompileWithInspection(EngineOf(script),
                            "Class Gauge\n"
                            "  Inherits RuntimeException\n"
                            "  Dim count As Integer = 5\n"
                            "  Dim label As String\n"
                            "  Shared Dim total As Integer = 9\n"
                            "  Shared Dim stash As Integer\n"
                            "  Property Title As String\n"
                            "    Get\n"
                            "      Return \"<\" + label + \">\"\n"
                            "    End Get\n"
                            "    Set\n"
                            "      label = value\n"
                            "    End Set\n"
                            "  End Property\n"
                            "  Shared Property Level As Integer\n"
                            "    Get\n"
                            "      Return stash\n"
                            "    End Get\n"
                            "    Set\n"
                            "      stash = value\n"
                            "    End Set\n"
                            "  End Property\n"
                            "  Function Add(n As Integer, ByRef bumped As Integer) As Integer\n"
                            "    bumped = bumped + 1\n"
                            "    count = count + n + bumped\n"
                            "    Return count\n"
                            "  End Function\n"
                            "End Class\n"
                            "Dim g As New Gauge\n"
                            "Raise g\n");
  // Stops the test here on a null program, which the next line would dereference.
  ASSERT_TRUE(program);
  RunScript(EngineOf(script), *program);
  EXPECT_EQ(errors, std::vector<std::string>());
  // The script does not catch the Gauge it raises, and the run must still end without a message to
  // the plug-in's handler.
  EXPECT_EQ(handler.messages, std::vector<std::string>());
  // The whole trace is compared in order, so a step that is missing, repeated or out of place
  // fails as clearly as a wrong value.
  EXPECT_EQ(gSeen,
            (std::vector<std::string>{"count 5", "count as Variant 7", "label lbl", "Title <t>",
                                      "total 9", "total as Variant 9", "Level 5", "Add 26",
                                      "ByRef argument 10", "count 26"}));
}

}  // namespace
}  // namespace korvel
