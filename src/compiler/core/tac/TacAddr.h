// The operands of three-address lines: typed constants and storage locations, and the stored
// value of a constant, which also serves declarations, attributes and parameter defaults.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "compiler/core/types/IRDataType.h"
#include "text/KORVstring.h"

namespace korvel {

// A tagged constant. Its stored kind is independent of its Korvel type: integers up to 32 bits,
// Boolean and Color store kStoredSInt32; Int64, UInt64 and Currency kStoredSInt64.
class ConstantValue {
 public:
  enum Kind : uint32_t {
    kStoredNone = 0,
    kStoredNil = 1,
    kStoredSInt32 = 2,
    kStoredSInt64 = 3,
    kStoredReal32 = 4,
    kStoredReal64 = 5,
    kStoredString = 6,
  };

  constexpr ConstantValue() : mSInt64(0) {}
  explicit ConstantValue(int32_t value) : mType(kStoredSInt32), mSInt64(0) { mSInt32 = value; }
  explicit ConstantValue(int64_t value) : mType(kStoredSInt64), mSInt64(value) {}
  ConstantValue(uint32_t low, uint32_t high);
  explicit ConstantValue(float value) : mType(kStoredReal32), mSInt64(0) { mReal32 = value; }
  explicit ConstantValue(double value) : mType(kStoredReal64), mReal64(value) {}
  // Holds a reference to the text's record; the empty text stores no record and is not nil.
  explicit ConstantValue(const KORVstring& text);
  static ConstantValue Nil() { return ConstantValue(kStoredNil); }

  ConstantValue(const ConstantValue& other);
  ConstantValue& operator=(const ConstantValue& other);
  ~ConstantValue();

  Kind StoredKind() const { return mType; }
  bool IsNil() const { return mType == kStoredNil; }

  // A nil value reads as zero or the empty text; another kind than the one asked for is an
  // internal failure, after which the payload is read anyway.
  int32_t SInt32() const;
  int64_t SInt64() const;
  float Real32() const;
  double Real64() const;
  KORVstring String() const;

  // The constant as Korvel source would write it, by the type that goes with it.
  static KORVstring ToString(const ConstantValue& value, const IRDataType& type);

 private:
  explicit ConstantValue(Kind kind) : mType(kind), mSInt64(0) {}
  bool Holds(Kind kind, const char* condition) const;

  Kind mType = kStoredNone;
  union {
    int32_t mSInt32;
    int64_t mSInt64;
    float mReal32;
    double mReal64;
    StringRecord* mString;  // One reference, or null for the empty text.
  };
};

// Source texts of constants.
KORVstring FormatRealLiteral(double value);
KORVstring FormatColorLiteral(int32_t value);
KORVstring FormatStringLiteral(const KORVstring& original);

enum StorageClass : int32_t {
  kStaticDataStorage = 0,    // a global named by its link ID
  kStackDataStorage = 1,     // a local variable or temporary of the current function
  kInstanceDataStorage = 2,  // a stored member of the current object, at its offset
};

// An operand is owned by the literal pool of its compilation or by the symbol that embeds it;
// lines only borrow them.
class TacAddr {
 public:
  explicit TacAddr(IRDataType type) : mType(std::move(type)) {}
  TacAddr(const TacAddr&) = delete;
  TacAddr& operator=(const TacAddr&) = delete;
  virtual ~TacAddr() = default;

  const IRDataType& GetType() const { return mType; }
  void SetType(const IRDataType& type) { mType = type; }

  virtual bool IsConstant() const = 0;
  // Each answers a neutral value after an internal failure when the operand is of the other kind.
  virtual ConstantValue GetValue() const;
  virtual int32_t StorageOffset() const;
  virtual StorageClass GetStorageClass() const;
  virtual KORVstring LinkID() const;

 private:
  IRDataType mType;
};

class TacConstantAddr final : public TacAddr {
 public:
  explicit TacConstantAddr(int32_t value);
  TacConstantAddr(const ConstantValue& value, const IRDataType& type);
  explicit TacConstantAddr(const KORVstring& text);

  bool IsConstant() const override { return true; }
  ConstantValue GetValue() const override { return mValue; }

 private:
  ConstantValue mValue;
};

class TacStorageAddr final : public TacAddr {
 public:
  TacStorageAddr(StorageClass storageClass, const IRDataType& type, KORVstring linkID,
                 int32_t storageOffset);

  bool IsConstant() const override { return false; }
  int32_t StorageOffset() const override { return mStorageOffset; }
  StorageClass GetStorageClass() const override { return mStorageClass; }
  KORVstring LinkID() const override { return mLinkID; }
  void SetStorageOffset(int32_t offset) { mStorageOffset = offset; }
  // A variable's storage is settled when its scope prepares it.
  void SetStorageClass(StorageClass storageClass) { mStorageClass = storageClass; }
  void SetLinkID(const KORVstring& linkID) { mLinkID = linkID; }

 private:
  StorageClass mStorageClass;
  KORVstring mLinkID;
  int32_t mStorageOffset;
};

// Shared operands that live as long as the process and belong to no compilation. nilTacAddr is
// the absent operand of every line: a nil constant of kNoType.
extern TacAddr* const nilTacAddr;
extern TacAddr* const gOneOperand;
extern TacAddr* const gZeroOperand;
extern TacAddr* const gTrueOperand;
extern TacAddr* const gFalseOperand;
extern TacAddr* const gDoubleZeroOperand;

// How an operand reads in printed TAC: a constant as source text, storage by its name.
std::string OperandText(const TacAddr& operand);

}  // namespace korvel
