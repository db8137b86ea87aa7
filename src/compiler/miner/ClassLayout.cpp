#include "compiler/miner/ClassLayout.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/miner/MemberWalks.h"

namespace korvel {

namespace {

// An instance never grows beyond what an Int32 can count; one that large cannot be allocated, so
// the size stops there rather than wrap to something small.
constexpr int64_t kMaxInstanceSize = INT32_MAX;

uint32_t SaturatedSize(int64_t size) {
  return static_cast<uint32_t>(std::min(size, kMaxInstanceSize));
}

// A class may ask for room beyond its properties with an Int32 constant of a known name. A value
// of another type, or a negative one, asks for nothing.
void AddExtraBytes(ClassSymbol& type) {
  ConstantSymbol* found = type.LookupConstant(WellKnownName(KnownName::ExtraBytes));
  if (!found) return;
  ConstantTerm* value = found->GetValueTerm();
  if (!value || !value->IsLiteral() || value->GetType().GetMainType() != kSInt32Type) return;
  int32_t extra = value->GetValue().SInt32();
  if (extra > 0) type.mInstanceSize = SaturatedSize(int64_t{type.mInstanceSize} + extra);
}

void LayOutProperties(ClassSymbol& type) {
  ForEachProperty(type, [&](PropertySymbol& property) {
    ComputePropertyStorage(type, property);
    property.mPropertyIndex = static_cast<int32_t>(type.mPropertyCount++);
  });
  AddExtraBytes(type);
}

// Each class declared in the container or below it, in the order of declaration.
template <typename Visit>
void ForEachClassWithin(MemberSymbol& container, Visit& visit) {
  ForEachType(container, [&](TypeSymbol& type) {
    if (type.IsA(Symbol::kClass)) visit(static_cast<ClassSymbol&>(type));
    ForEachClassWithin(type, visit);
  });
  ForEachModule(container, [&](ModuleSymbol& nested) { ForEachClassWithin(nested, visit); });
}

// Walks up from each class in turn. Classes finished by an earlier walk end it; a class met again
// on the walk's own path opens a cycle, which loses that class's link to its superclass.
class CycleCutter {
 public:
  void operator()(ClassSymbol& first) {
    std::vector<ClassSymbol*> path;
    for (ClassSymbol* level = &first; level; level = level->SuperclassSymbol()) {
      const auto [state, fresh] = mStates.try_emplace(level, kOnPath);
      if (!fresh) {
        if (state->second == kOnPath) {
          level->mDescendsFromSelf = true;
          level->SetSuperclass(IRDataType());
        }
        break;
      }
      path.push_back(level);
    }
    for (ClassSymbol* level : path) mStates[level] = kFinished;
  }

 private:
  enum State : uint8_t { kOnPath, kFinished };
  std::unordered_map<const ClassSymbol*, State> mStates;
};

}  // namespace

void CutInheritanceCycles(MemberSymbol& module) {
  // Every link comes back first, so that where a cycle is cut depends on the whole hierarchy and
  // not on the order in which it was resolved.
  auto restore = [](ClassSymbol& type) { type.RestoreHeldSuperclass(); };
  ForEachClassWithin(module, restore);
  CycleCutter cutter;
  ForEachClassWithin(module, cutter);
}

void ComputeTypeMetadata(MemberSymbol& module) {
  ForEachType(module, [](TypeSymbol& type) { ComputeTypeDeclarationMetadata(type); });
  ForEachModule(module, [](ModuleSymbol& nested) { ComputeTypeMetadata(nested); });
}

void ComputeTypeDeclarationMetadata(TypeSymbol& type) {
  if (type.IsA(Symbol::kClass)) {
    auto& classType = static_cast<ClassSymbol&>(type);
    ExpandAggregates(classType);
    if (ClassSymbol* parent = classType.SuperclassSymbol()) {
      ComputeInheritance(classType, parent);
    } else {
      ComputeBaseClass(classType);
    }
    ForEachType(classType, [](TypeSymbol& inner) { ComputeTypeDeclarationMetadata(inner); });
  } else if (type.IsA(Symbol::kInterface)) {
    ComputeInterfaceVtable(static_cast<InterfaceSymbol&>(type));
  } else if (type.IsA(Symbol::kStructure)) {
    CalculateStorageSize(static_cast<StructureSymbol*>(&type));
  }
}

void ExpandAggregates(ClassSymbol& type) {
  // The list grows while it is read, so that aggregates of aggregates are reached too.
  for (uint32_t i = 0; i < type.GetInterfaceCount(); ++i) {
    DeclarationSymbol* declaration = type.GetInterface(i).Declaration();
    // What is no interface is reported when the Implements line is compiled.
    if (!declaration || !declaration->IsA(Symbol::kInterface)) continue;
    auto* interface = static_cast<InterfaceSymbol*>(declaration);
    for (uint32_t j = 0; j < interface->GetAggregateCount(); ++j) {
      InterfaceSymbol* aggregated = interface->GetAggregatedInterface(j);
      if (aggregated && !type.ImplementsInterface(aggregated)) {
        type.AddInterface(interface->GetAggregate(j));
      }
    }
  }
}

void ComputeBaseClass(ClassSymbol& type) {
  // A class laid out already has counts; an empty one may be laid out again harmlessly.
  if (type.mSlotCount != 0 || type.mEventCount != 0 || type.mInstanceSize != 0 ||
      type.mPropertyCount != 0) {
    return;
  }
  ForEachMethod(type, [&](MethodSymbol& method) {
    if (method.GetDispatchMethod() == MethodSymbol::Virtual) method.SetSlot(type.mSlotCount++);
  });
  ForEachEvent(type, [&](MethodSymbol& event) { event.SetSlot(type.mEventCount++); });
  LayOutProperties(type);
}

void ComputeInheritance(ClassSymbol& child, ClassSymbol* parent) {
  if (!parent || child.mInheritanceComputed) return;
  child.mInheritanceComputed = true;

  if (ClassSymbol* grandparent = parent->SuperclassSymbol()) {
    ComputeInheritance(*parent, grandparent);
  } else {
    ComputeBaseClass(*parent);
  }
  ExpandAggregates(*parent);

  child.mInstanceSize = parent->mInstanceSize;
  child.mPropertyCount = parent->mPropertyCount;
  LayOutProperties(child);

  uint32_t events = parent->mEventCount;
  ForEachEvent(child, [&](MethodSymbol& event) { event.SetSlot(events++); });
  child.mEventCount = events;

  for (uint32_t i = 0; i < parent->GetInterfaceCount(); ++i) {
    child.InsertInterface(i, parent->GetInterface(i));
  }
  InheritMethods(child, *parent);

  for (uint32_t i = 0; i < parent->GetImplementedMethodCount(); ++i) {
    ImplementedMethod* record = parent->GetImplementedMethod(i);
    MethodSymbol* overriding = LocateOverridingMethod(child, *record->GetMethod());
    // A record of the child's own, so that the child never shares the parent's.
    child.AddImplementedMethod(
        std::make_shared<ImplementedMethod>(record->GetInterface(), record->GetMethodName(),
                                            overriding ? overriding : record->GetMethod()));
  }
  InheritAttributes(child, *parent);
}

void ComputePropertyStorage(ClassSymbol& type, PropertySymbol& property) {
  IRDataType propertyType = property.GetType();
  if (property.mCustomAccessors || property.IsShared() || propertyType.IsNoType() ||
      !propertyType.IsResolved()) {
    return;
  }
  if (propertyType.GetMainType() == kStructureType) {
    DeclarationSymbol* declaration = propertyType.Declaration();
    if (!KV_CHECK_AS(declaration, "decl") ||
        !KV_CHECK_AS(declaration->IsA(Symbol::kStructure), "decl->IsA( Symbol::kStructure )")) {
      return;
    }
    CalculateStorageSize(static_cast<StructureSymbol*>(declaration));
  }
  int64_t size = propertyType.StorageSize();
  if (size == 0) {
    property.mStorageOffset = type.mInstanceSize;
    return;
  }
  int64_t alignment = std::min<int64_t>(size, 8);
  int64_t offset = (int64_t{type.mInstanceSize} + alignment - 1) / alignment * alignment;
  property.mStorageOffset = SaturatedSize(offset);
  type.mInstanceSize = SaturatedSize(offset + size);
}

void InheritMethods(ClassSymbol& child, ClassSymbol& parent) {
  std::vector<MethodSymbol*> added;
  ForEachMethod(child, [&](MethodSymbol& method) {
    if (method.GetScope() == MemberSymbol::kPrivate || !method.IsInstanceMethod()) return;
    MethodSymbol* overridden = nullptr;
    if (MethodList candidates = parent.LookupMethods(method.Name(), kAnyCall);
        candidates.IsValid()) {
      for (MethodSymbol* candidate : *candidates) {
        // A private method of the parent is the parent's alone; it is not overridden.
        if (candidate->GetScope() == MemberSymbol::kPrivate) continue;
        if (SignaturesMatchExactly(candidate, &method)) {
          overridden = candidate;
          break;
        }
      }
    }
    if (overridden) {
      method.SetDispatchMethod(overridden->GetDispatchMethod());
      method.SetSlot(overridden->GetSlot());
    } else {
      added.push_back(&method);
    }
  });
  child.mSlotCount = parent.mSlotCount;
  for (MethodSymbol* method : added) {
    if (method->GetDispatchMethod() == MethodSymbol::Virtual) method->SetSlot(child.mSlotCount++);
  }
}

MethodSymbol* LocateOverridingMethod(ClassSymbol& type, MethodSymbol& method) {
  MethodList candidates = type.LookupMethods(method.Name(), kAnyCall);
  if (!candidates.IsValid()) return nullptr;
  for (MethodSymbol* candidate : *candidates) {
    if (SignaturesMatchExactly(candidate, &method)) return candidate;
  }
  return nullptr;
}

void InheritAttributes(ClassSymbol& child, ClassSymbol& parent) {
  AttributeList* inherited = parent.GetAttributes();
  if (!inherited) return;
  for (AttributeListIterator walk(inherited); walk.Next();) {
    Attribute* attribute = walk.Value();
    KORVstring name = attribute->GetName();
    if (IsInternalAttribute(name)) {
      if (name == WellKnownName(KnownName::Scope)) continue;
      if (name == WellKnownName(KnownName::Shared)) {
        KV_CHECK(
            false,
            "Shared classes do not exist, so it doesn't make sense to inherit the shared flag");
      } else {
        KV_CHECK(false, "An internal attribute has not had its inheritance rules updated.");
      }
    }
    if (!child.GetAttributes() || !child.GetAttributes()->Lookup(name)) {
      child.AddAttribute(attribute->Clone());
    }
  }
}

void ComputeInterfaceVtable(InterfaceSymbol& interface) {
  interface.mSlotCount = 0;
  ForEachMethod(interface, [&](MethodSymbol& method) {
    if (method.GetDispatchMethod() == MethodSymbol::Virtual) method.SetSlot(interface.mSlotCount++);
  });
}

}  // namespace korvel
