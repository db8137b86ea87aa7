// Virtual calls made direct where the declared classes show that nothing overrides the method, and
// left to the vtable where something does or where the call's class only inherits the slot.
#include <cstdint>
#include <memory>
#include <string>

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>

#include "compiler/backends/llvm/Devirtualizer.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/Miner.h"
#include "tests/compiler/backends/llvm/BackendTest.h"

namespace korvel {
namespace {

using Op = TacOpcode;

// The subclass comes first, so that it is seen before the slots it overrides are opened.
constexpr const char* kHierarchy = R"(Class Dog
  Inherits Animal
  Function Sound() As Integer
  End Function
  Function Fetch() As Integer
  End Function
End Class
Class Animal
  Function Legs() As Integer
  End Function
  Function Sound() As Integer
  End Function
End Class
Module Outer
  Module Inner
    Class Lone
      Function Work() As Integer
      End Function
    End Class
  End Module
End Module
)";

template <typename T>
T* Member(const MemberSymbol& container, const char* name, Symbol::KindId kind) {
  for (SameNameIterator same = container.GetMemberTable().Lookup(KORVstring(name)); same.Next();) {
    if (same.Value()->IsA(kind)) return static_cast<T*>(same.Value());
  }
  ADD_FAILURE() << "no " << name;
  return nullptr;
}

int32_t FromVtable(void*) { return -1; }
// Dog.Fetch, which the host implements.
int32_t FetchOfHost(void*) { return 7; }
void* NoException(void*) { return nullptr; }
void Release(void*) {}

class DevirtualizerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<UnitSymbol> unit =
        ParseDeclarationString(KORVstring("Script"), kHierarchy, nullptr);
    ASSERT_TRUE(unit);
    Miner miner;
    miner.Add(*unit, KORVstring());
    symbols = miner.Resolve();
    ASSERT_TRUE(symbols);
    animal = Member<ClassSymbol>(*symbols, "Animal", Symbol::kClass);
    dog = Member<ClassSymbol>(*symbols, "Dog", Symbol::kClass);
    const auto* outer = Member<ModuleSymbol>(*symbols, "Outer", Symbol::kModule);
    ASSERT_TRUE(animal and dog and outer);
    const auto* inner = Member<ModuleSymbol>(*outer, "Inner", Symbol::kModule);
    ASSERT_TRUE(inner);
    lone = Member<ClassSymbol>(*inner, "Lone", Symbol::kClass);
    ASSERT_TRUE(lone);
  }

  MethodSymbol* Method(const ClassSymbol* type, const char* name) {
    return Member<MethodSymbol>(*type, name, Symbol::kMethod);
  }

  // The method's body, answering the value.
  void Define(const MethodSymbol* method, ClassSymbol* owner, int32_t value) {
    program.Enter(std::string(method->GetLinkName().View()).c_str());
    program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, program.Local(owner->InstanceType()));
    program.Emit(Op::Leave, program.Int(value));
  }

  // caller(object) = the method of the slot called on an object of the type, inside a try region
  // when asked.
  void DefineCaller(const char* caller, ClassSymbol* type, const MethodSymbol* method,
                    bool guarded = false) {
    program.Enter(caller);
    TacAddr* object = program.Local(type->InstanceType());
    TacAddr* result = program.Local(kSInt32Type);
    program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, object);
    program.Emit(Op::Zero, nilTacAddr, nilTacAddr, result);
    if (guarded) program.Emit(Op::BeginTry);
    program.Emit(Op::PushParam, object);
    program.Emit(Op::CallVirtual, program.Int(static_cast<int32_t>(method->GetSlot())), nilTacAddr,
                 result);
    if (guarded) {
      program.Emit(Op::HandleException);
      program.Emit(Op::EndTry);
    }
    program.Emit(Op::Leave, result);
  }

  std::unique_ptr<GlobalSymbolTable> symbols;
  ClassSymbol* animal = nullptr;
  ClassSymbol* dog = nullptr;
  ClassSymbol* lone = nullptr;
  TacProgram program;
};

// The tagged call of the function: a direct call of the named function, or one through the loaded
// slot.
const llvm::CallBase* VirtualCall(const llvm::Module& module, const char* caller) {
  const llvm::Function* function = module.getFunction(caller);
  if (!function) return nullptr;
  for (const llvm::Instruction& instruction : llvm::instructions(*function)) {
    if (instruction.getMetadata("kv.vcall")) return llvm::dyn_cast<llvm::CallBase>(&instruction);
  }
  return nullptr;
}

TEST_F(DevirtualizerTest, CallsGoStraightToMethodsThatNothingOverrides) {
  ASSERT_FALSE(HasFatalFailure());
  const MethodSymbol* legs = Method(animal, "Legs");
  const MethodSymbol* sound = Method(animal, "Sound");
  const MethodSymbol* fetch = Method(dog, "Fetch");
  const MethodSymbol* work = Method(lone, "Work");
  ASSERT_TRUE(legs and sound and fetch and work);
  Define(legs, animal, 4);
  Define(sound, animal, 1);
  Define(Method(dog, "Sound"), dog, 2);
  Define(work, lone, 9);

  const struct {
    const char* caller;
    ClassSymbol* type;
    const MethodSymbol* method;
    bool guarded;
    // The function called directly, or empty for a call through the vtable.
    std::string callee;
    int32_t answer;
  } cases[] = {
      {"LegsOfAnimal%i4%o", animal, legs, false, std::string(legs->GetLinkName().View()), 4},
      // Dog overrides Sound.
      {"SoundOfAnimal%i4%o", animal, sound, false, "", -1},
      // Dog inherits the slot of Legs, which it might be given by a subclass of its own.
      {"LegsOfDog%i4%o", dog, legs, false, "", -1},
      // The module lacks Fetch's function: the host's is called.
      {"FetchOfDog%i4%o", dog, fetch, false, std::string(fetch->GetLinkName().View()), 7},
      // An invoke, of a class inside a module inside a module.
      {"WorkOfLone%i4%o", lone, work, true, std::string(work->GetLinkName().View()), 9},
  };
  for (const auto& call : cases) DefineCaller(call.caller, call.type, call.method, call.guarded);

  std::map<std::string, void*> routines = StubRoutines();
  routines[std::string(fetch->GetLinkName().View())] = reinterpret_cast<void*>(&FetchOfHost);
  routines["__kv_take_current_exception"] = reinterpret_cast<void*>(&NoException);
  routines["RuntimeUnlockObject"] = reinterpret_cast<void*>(&Release);

  void* vtable[16];
  for (void*& slot : vtable) slot = reinterpret_cast<void*>(&FromVtable);
  struct {
    void** vtable;
    char rest[16];
  } instance{vtable, {}};

  for (bool optimize : {false, true}) {
    SCOPED_TRACE(optimize ? "after optimisation" : "as generated");
    SmartRef<LLVMCodeStorage> code = GenerateModule(program);
    ASSERT_TRUE(code.IsValid());
    if (!optimize) {
      llvm::Module& module = *code->Module();
      Devirtualize(module, *symbols);
      const std::string report = VerifierReport(module);
      EXPECT_TRUE(report.empty()) << report;
      for (const auto& call : cases) {
        SCOPED_TRACE(call.caller);
        const llvm::CallBase* instruction = VirtualCall(module, call.caller);
        ASSERT_TRUE(instruction);
        EXPECT_EQ(llvm::isa<llvm::InvokeInst>(instruction), call.guarded);
        const auto* callee = llvm::dyn_cast<llvm::Function>(instruction->getCalledOperand());
        EXPECT_EQ(callee ? callee->getName().str() : "", call.callee);
        EXPECT_EQ(llvm::isa<llvm::LoadInst>(instruction->getCalledOperand()), call.callee.empty());
      }
      // Declared with no prototype of its own; the call keeps the one it was made with.
      const llvm::Function* declared = module.getFunction(fetch->GetLinkName().View());
      ASSERT_TRUE(declared);
      EXPECT_TRUE(declared->isDeclaration());
      EXPECT_TRUE(declared->getReturnType()->isVoidTy());
      EXPECT_EQ(declared->arg_size(), 0U);
      EXPECT_EQ(VirtualCall(module, "FetchOfDog%i4%o")->getFunctionType()->getNumParams(), 1U);
    }
    TestJit jit(*code, routines, optimize, optimize ? symbols.get() : nullptr);
    for (const auto& call : cases) {
      auto* caller = jit.Function<int32_t(void*)>(call.caller);
      ASSERT_TRUE(caller);
      EXPECT_EQ(caller(&instance), call.answer) << call.caller;
    }
  }
}

}  // namespace
}  // namespace korvel
