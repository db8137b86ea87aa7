// Names standing alone: which scope answers first (local, then the class, then the module, then
// types and top-level modules), what each kind of hit becomes, and the error that a miss reports.

#include "compiler/frontend/expressions/Lookup.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using testing::Int32Term;
using ::testing::IsEmpty;
using testing::Method;
using testing::Named;

const IRDataType kInt32(kSInt32Type);

// Compiles names as if inside the module Tools, which holds two constants, a stored property and a
// method, with two local variables on top. Shadowed exists twice on purpose of the scope order: as
// an Int32 constant of the module and as an Int16 local.
class LookupTest : public ExpressionFixture {
 protected:
  LookupTest() {
    tools = global.AddModule(Named<ModuleSymbol>("Tools"));
    tools->AddConstant(testing::Constant("Limit", Int32Term(10)));
    tools->AddConstant(testing::Constant("Shadowed", Int32Term(1)));
    auto count = Named<PropertySymbol>("Count");
    count->SetType(kInt32);
    tools->AddProperty(std::move(count));
    auto twice = Method("Twice", {{"n", kInt32}}, kInt32);
    // Emitted calls name their target by this link name, not by the method's own name, so the
    // expected texts say Tools.Twice.
    twice->SetLinkName(KORVstring("Tools.Twice"));
    tools->AddMethod(std::move(twice));
    // Other is added but not entered, so its name can be found only as that of a top-level module.
    global.AddModule(Named<ModuleSymbol>("Other"));
    // Blocks are entered from the outside in; Tools has to come second to be the innermost and
    // answer before the global scope.
    context.blocks.Enter(&global);
    context.blocks.Enter(tools);
    shadowing = Var("Shadowed", kSInt16Type);
    solo = Var("Solo", kSInt32Type);
  }
  // Leaves the blocks from the innermost outwards. This body runs before the members are
  // destroyed, so no block is left entered for a symbol in global once that table is gone.
  ~LookupTest() override {
    while (context.blocks.Count() > 0) context.blocks.Leave(context.blocks.Innermost().GetOwner());
  }

  static SemBase* Name(const char* text) { return NewSemIdentifier(KORVstring(text)); }
  // Looks a name up as a value to be read: nothing is assigned and a result is required. When no
  // scope answers, the pending UndefinedIdentifier is what gets reported, as code 11.
  SemBase* Read(const char* text, SemBase* arguments = nullptr) {
    return CompileLookup(Name(text), arguments, nullptr, kRequireFunctionResult,
                         ErrorCode::UndefinedIdentifier, false);
  }
  static std::string Operand(SemBase* value) { return OperandText(*value->GetAddr()); }

  // Holds the modules that the constructor adds; tools points at one of them and is valid as long
  // as this table is.
  GlobalSymbolTable global;
  ModuleSymbol* tools = nullptr;
  SemBase* shadowing = nullptr;
  SemBase* solo = nullptr;
};

TEST_F(LookupTest, EachKindOfHitBecomesItsValue) {
  EXPECT_EQ(Read("shadowed")->GetAddr(), shadowing->GetAddr());  // hides the module's constant
  EXPECT_EQ(Constant(Read("Limit")), "10:Int32");
  // The lower-case spelling finds Count, since names match without regard to letter case, and the
  // operand shows the declared spelling. The @ sets a module's property apart from a local such as
  // Shadowed.
  EXPECT_EQ(Operand(Read("count")), "@Count:Int32");
  EXPECT_EQ(Tac(Read("Twice", Int32(2))), "  PushParam 2\n  Call \"Tools.Twice\" -> t1:Int32\n");
  SemBase* module = Read("Other");
  // A module is no value but a SemName that carries the symbol. The assertion guards the cast
  // below, which checks nothing itself.
  ASSERT_TRUE(module->IsName());
  EXPECT_EQ(static_cast<SemName*>(module)->Symbol()->Name(), KORVstring("Other"));
  SemBase* type = Read("Integer");
  EXPECT_TRUE(type->IsIdentifier());
  EXPECT_EQ(type->GetType(), kInt32);
  EXPECT_THAT(Codes(), IsEmpty());
}

// Passing a value as the third argument turns the lookup into a store. An assignment yields
// nothing, hence kProhibitFunctionResult. The Int32 literal 3 reaches the Int16 variable without a
// Cvt instruction.
TEST_F(LookupTest, AssignmentsStoreIntoVariablesAndStoredProperties) {
  EXPECT_EQ(Tac(CompileLookup(Name("Shadowed"), nullptr, Int32(3), kProhibitFunctionResult,
                              ErrorCode::UndefinedIdentifier, false)),
            "  Store 3 -> Shadowed:Int16\n");
  EXPECT_EQ(Tac(CompileLookup(Name("Count"), nullptr, Int32(4), kProhibitFunctionResult,
                              ErrorCode::UndefinedIdentifier, false)),
            "  Store 4 -> @Count:Int32\n");
  EXPECT_THAT(Codes(), IsEmpty());
}

// A computed property is its accessors: a module's take the value alone, an instance's the
// receiver and the property's selector first. A missing accessor is reported, and the call built.
TEST_F(LookupTest, AComputedPropertyIsReadAndWrittenThroughItsAccessors) {
  // The custom accessor flag makes a lookup call the getter or setter instead of touching storage.
  // The offset 2 serves as the selector: it shows up as PushParam 2 for the class's property and
  // not at all for the module's.
  const auto computed = [](MemberSymbol* owner, const char* name, MethodSymbol* getter,
                           MethodSymbol* setter) {
    auto property = Named<PropertySymbol>(name);
    property->SetType(kInt32);
    property->mCustomAccessors = true;
    property->mStorageOffset = 2;
    property->SetGetter(getter);
    property->SetSetter(setter);
    return owner->AddProperty(std::move(property));
  };
  // These methods declare no result and no parameters, so the Int32 of a read and the arguments
  // pushed by a write come from the property and not from the accessor's signature.
  const auto accessor = [](MemberSymbol* owner, const char* link) {
    auto method = Method(link, {});
    method->SetLinkName(KORVstring(link));
    return owner->AddMethod(std::move(method));
  };
  computed(tools, "Level", accessor(tools, "Level.Get"), accessor(tools, "Level.Set"));
  computed(tools, "Gauge", accessor(tools, "Gauge.Get"), nullptr);
  const auto write = [&](const char* name, SemBase* value) {
    return Tac(CompileLookup(Name(name), nullptr, value, kProhibitFunctionResult,
                             ErrorCode::UndefinedIdentifier, false));
  };
  SemBase* level = Read("Level");
  EXPECT_EQ(level->GetType(), kInt32);
  EXPECT_EQ(Tac(level), "  Call \"Level.Get\" -> t1:Int32\n");
  EXPECT_EQ(write("Level", Int32(4)), "  PushParam 4\n  Call \"Level.Set\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
  EXPECT_EQ(write("Gauge", Int32(4)), "  PushParam 4\n  Call\n");
  EXPECT_THAT(Codes(), ElementsAre(70));

  // Drops the expected report about Gauge, so that the later check for silence covers the
  // instance's property alone.
  listener.heard.clear();
  auto dial = Named<ClassSymbol>("Dial");
  computed(dial.get(), "Angle", accessor(dial.get(), "Angle.Get"),
           accessor(dial.get(), "Angle.Set"));
  auto turn = Method("Turn", {}, {}, /*instance=*/true);
  // An instance method has its receiver as parameter 0, which needs the class as its type.
  turn->GetParameter(0)->SetType(IRDataType(kObjectType, dial.get()));
  MethodSymbol* method = dial->AddMethod(std::move(turn));
  context.blocks.Enter(dial.get());
  context.blocks.Enter(method);
  // Inside Turn the bare name Angle has no receiver written before it; this variable is what the
  // accessor calls push first.
  Var("self", IRDataType(kObjectType, dial.get()));
  EXPECT_EQ(Tac(Read("Angle")),
            "  PushParam self:Dial\n  PushParam 2\n  Call \"Angle.Get\" -> t1:Int32\n");
  EXPECT_EQ(write("Angle", Int32(9)),
            "  PushParam self:Dial\n  PushParam 2\n  PushParam 9\n  Call \"Angle.Set\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
  // The class is local to the test and dies before the fixture's destructor runs, so its blocks
  // have to be left here, the inner one first.
  context.blocks.Leave(method);
  context.blocks.Leave(dial.get());
}

// A refusal does not end the search; an outer scope may still answer or replace the error. Solo
// with an argument exists only as a local, and its 16 stands. Shadowed with an argument is refused
// by the local and then by the module's constant, whose 6 is the one reported.
TEST_F(LookupTest, AMissReportsTheLastRefusal) {
  const struct {
    const char* name;
    bool withArgument;
    bool assigned;
    ResultUsage usage;
    // The error to report if no scope has anything to say. With None and afterCall set, an unknown
    // name gives 89 instead of 11.
    ErrorCode pending;
    bool afterCall;
    int32_t error;
  } cases[] = {
      {"Nowhere", false, false, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false, 11},
      {"Nowhere", false, false, kOptionalFunctionResult, ErrorCode::None, true, 89},
      {"Solo", false, false, kProhibitFunctionResult, ErrorCode::UndefinedIdentifier, false, 15},
      {"Solo", true, false, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false, 16},
      // The local refuses a subscript, and the module's constant of that name refuses it too.
      {"Shadowed", true, false, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false, 6},
      {"Limit", false, true, kProhibitFunctionResult, ErrorCode::UndefinedIdentifier, false, 70},
      {"Limit", true, false, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false, 6},
      {"Twice", false, false, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false, 7},
      {"Twice", true, false, kProhibitFunctionResult, ErrorCode::UndefinedIdentifier, false, 31},
      {"Integer", true, false, kProhibitFunctionResult, ErrorCode::UndefinedIdentifier, false, 31},
      {"Integer", false, false, kOptionalFunctionResult, ErrorCode::None, true, 89},
      {"Other", true, false, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false, 6},
  };
  for (const auto& each : cases) {
    listener.heard.clear();
    SemBase* result =
        CompileLookup(Name(each.name), each.withArgument ? Int32(1) : nullptr,
                      each.assigned ? Int32(2) : nullptr, each.usage, each.pending, each.afterCall);
    EXPECT_THAT(Codes(), ElementsAre(each.error)) << each.name;
    // Where a result is required, a failed lookup still returns a value with a type; under the
    // other usages the returned value has none.
    EXPECT_EQ(result->GetType().IsNoType(), each.usage != kRequireFunctionResult) << each.name;
  }
}

TEST_F(LookupTest, TheVariablesOfTopLevelBlocksAreFound) {
  PushSymTable(std::make_unique<BlockSymbolTable>());
  SemBase* i = Var("i", kSInt32Type);
  EXPECT_EQ(Read("i")->GetAddr(), i->GetAddr());
  PopSymTable();
  Read("i");
  // A single 11 shows both that the name went away with its table and that the first read was
  // silent.
  EXPECT_THAT(Codes(), ElementsAre(11));
}

// Make has no receiver, so naming Area inside it leaves the call without an instance. That is
// refused with 106 and emits no code, while Make can name itself and be called.
TEST_F(LookupTest, SharedCodeCannotNameAnInstanceMethod) {
  auto shape = Named<ClassSymbol>("Shape");
  auto area = Method("Area", {}, kInt32, /*instance=*/true);
  area->GetParameter(0)->SetType(IRDataType(kObjectType, shape.get()));
  shape->AddMethod(std::move(area));
  MethodSymbol* make = shape->AddMethod(Method("Make", {}));
  make->SetLinkName(KORVstring("Shape.Make"));
  context.blocks.Enter(shape.get());
  context.blocks.Enter(make);
  EXPECT_EQ(Tac(CompileLookup(Name("Make"), nullptr, nullptr, kProhibitFunctionResult,
                              ErrorCode::UndefinedIdentifier, false)),
            "  Call \"Shape.Make\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
  SemBase* refused = Read("Area");
  EXPECT_EQ(Tac(refused), "");
  EXPECT_THAT(Codes(), ElementsAre(106));
  context.blocks.Leave(make);
  context.blocks.Leave(shape.get());
}

}  // namespace
}  // namespace korvel
