// The Miner turns the declaration units of one compilation into one resolved global symbol table
// before the text is compiled: every declaration learns its container, every type name and named
// constant is replaced by what it denotes, and every declaration gets its link name, its layout and
// its slots. What cannot be resolved stays a name, for the grammar's actions to report.
#pragma once

#include <memory>

#include "text/KORVstring.h"

namespace korvel {

class GlobalSymbolTable;
class UnitSymbol;

class Miner {
 public:
  // Starts with an empty table.
  Miner();
  ~Miner();

  // Copies the unit's declarations into the table, recorded as one dependency under the unit's
  // name. The caller keeps the unit.
  void Add(const UnitSymbol& unit, const KORVstring& dependencyName);

  // Resolves the table and hands it over; the Miner holds nothing afterwards.
  std::unique_ptr<GlobalSymbolTable> Resolve();

 private:
  std::unique_ptr<GlobalSymbolTable> mTable;
};

// The steps of Resolve, in order, over a table of merged units.
void ResolveDeclarations(GlobalSymbolTable& table);

}  // namespace korvel
