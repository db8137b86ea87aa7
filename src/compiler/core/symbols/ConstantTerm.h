// The value of a declared constant, an attribute, a parameter default, a property default or an
// enumeration member, as it stands before and after the declaration pass resolves names: a literal,
// a reference by name, a reference found to lead back into itself, or a term bound to another term
// with an increment (an enumeration member declared without a value).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "compiler/core/tac/TacAddr.h"
#include "compiler/core/types/IRDataType.h"
#include "text/KORVstring.h"

namespace korvel {

class ConstantTerm {
 public:
  ConstantTerm() = default;
  ConstantTerm(const ConstantTerm&) = delete;
  ConstantTerm& operator=(const ConstantTerm&) = delete;
  virtual ~ConstantTerm() = default;

  // Empty for a term that names a constant.
  virtual ConstantValue GetValue() const = 0;
  virtual IRDataType GetType() const = 0;
  virtual bool IsLiteral() const { return false; }
  virtual bool IsRecursive() const { return false; }
  virtual bool IsBound() const { return false; }
  // Ignored by a term that names a constant.
  virtual void SetValue(const ConstantValue& value) = 0;
  virtual void SetType(const IRDataType& type) = 0;
  // The source text: the literal notation of a value, or the name.
  virtual KORVstring toString() const = 0;
  virtual std::unique_ptr<ConstantTerm> Clone() const = 0;
};

class LiteralConstantTerm final : public ConstantTerm {
 public:
  LiteralConstantTerm(const ConstantValue& value, IRDataType type)
      : mValue(value), mType(std::move(type)) {}

  ConstantValue GetValue() const override { return mValue; }
  IRDataType GetType() const override { return mType; }
  bool IsLiteral() const override { return true; }
  void SetValue(const ConstantValue& value) override { mValue = value; }
  void SetType(const IRDataType& type) override { mType = type; }
  KORVstring toString() const override;
  std::unique_ptr<ConstantTerm> Clone() const override;

 private:
  ConstantValue mValue;
  IRDataType mType;
};

// A name as written, possibly qualified ("Module.Name").
class NamedConstantTerm : public ConstantTerm {
 public:
  explicit NamedConstantTerm(KORVstring name) : mName(std::move(name)) {}

  KORVstring GetName() const { return mName; }
  ConstantValue GetValue() const override { return {}; }
  IRDataType GetType() const override { return mType; }
  void SetValue(const ConstantValue&) override {}
  void SetType(const IRDataType& type) override { mType = type; }
  KORVstring toString() const override { return mName; }
  // The copy has the name only: its type is resolved again.
  std::unique_ptr<ConstantTerm> Clone() const override;

 private:
  KORVstring mName;
  IRDataType mType;
};

// A name met again while it was being resolved: the mark of a constant defined through itself.
class RecursiveConstantTerm final : public NamedConstantTerm {
 public:
  using NamedConstantTerm::NamedConstantTerm;
  bool IsRecursive() const override { return true; }
  std::unique_ptr<ConstantTerm> Clone() const override;
};

// The value of another term plus an increment, formed in 64 bits when wide. Copies share the base.
class LinkedConstantTerm final : public ConstantTerm {
 public:
  LinkedConstantTerm(std::shared_ptr<ConstantTerm> base, int32_t increment, bool wide)
      : mBase(std::move(base)), mIncrement(increment), mWide(wide) {}

  ConstantTerm* GetBaseTerm() const { return mBase.get(); }
  int32_t GetIncrement() const { return mIncrement; }
  bool IsWide() const { return mWide; }

  ConstantValue GetValue() const override { return mBase->GetValue(); }
  IRDataType GetType() const override { return mBase->GetType(); }
  bool IsRecursive() const override { return mBase->IsRecursive(); }
  bool IsBound() const override { return true; }
  void SetValue(const ConstantValue& value) override { mBase->SetValue(value); }
  void SetType(const IRDataType& type) override { mBase->SetType(type); }
  KORVstring toString() const override { return mBase->toString(); }
  std::unique_ptr<ConstantTerm> Clone() const override;

 private:
  std::shared_ptr<ConstantTerm> mBase;
  int32_t mIncrement;
  bool mWide;
};

std::unique_ptr<ConstantTerm> MakeConstantValue(const ConstantValue& value, const IRDataType& type);
std::unique_ptr<ConstantTerm> MakeConstantReference(const KORVstring& name, bool recursive);
// The base is a copy made for the bound term.
std::unique_ptr<ConstantTerm> MakeBoundConstant(std::unique_ptr<ConstantTerm> base,
                                                int32_t increment, bool wide);

// Stores into the term the bound term's increment added to the term's value: an Int64 when the
// bound term is wide, else an Int32 with 32-bit wrap-around. Either stored width is read; a value
// that is no integer counts as its integral part, or 0, and the script is told elsewhere.
void ApplyIncrement(const LinkedConstantTerm& bound, ConstantTerm* on);

// The value of an integer constant of either stored width, and of a real truncated; 0 for others.
int64_t IntegerValueOf(const ConstantValue& value);

}  // namespace korvel
