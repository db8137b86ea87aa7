// Ledger: keeps accounts in a table of open addressing keyed by their names,
// which grows as accounts open, and applies a journal of deposits, withdrawals
// and transfers day after day. A withdrawal beyond the overdraft limit is
// refused, and charged a fee, as is a name that no account has.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { LIMIT = 20000, FEE = 25 };

typedef struct {
  char* name;
  int balance;
} Account;

typedef struct {
  Account** slots;
  int capacity;
  Account** accounts;
  int count, room;
} Ledger;

static int slot(const char* name, int capacity) {
  int code = 0;
  for (const char* c = name; *c; c++) code = (code * 31 + (unsigned char)*c) % 1000003;
  return code & (capacity - 1);
}

static void place(Ledger* ledger, Account* account) {
  int i = slot(account->name, ledger->capacity);
  while (ledger->slots[i]) i = (i + 1) & (ledger->capacity - 1);
  ledger->slots[i] = account;
}

static void open_account(Ledger* ledger, const char* name, int balance) {
  if ((ledger->count + 1) * 2 > ledger->capacity) {
    free(ledger->slots);
    ledger->capacity *= 2;
    ledger->slots = calloc(ledger->capacity, sizeof(Account*));
    for (int i = 0; i < ledger->count; i++) place(ledger, ledger->accounts[i]);
  }
  if (ledger->count == ledger->room) {
    ledger->room *= 2;
    ledger->accounts = realloc(ledger->accounts, ledger->room * sizeof(Account*));
  }
  Account* account = malloc(sizeof(Account));
  account->name = strdup(name);
  account->balance = balance;
  ledger->accounts[ledger->count++] = account;
  place(ledger, account);
}

// The account of that name, or NULL.
static Account* find(const Ledger* ledger, const char* name) {
  int i = slot(name, ledger->capacity);
  while (ledger->slots[i]) {
    if (strcmp(ledger->slots[i]->name, name) == 0) return ledger->slots[i];
    i = (i + 1) & (ledger->capacity - 1);
  }
  return NULL;
}

// Whether the account may pay the amount; it pays it if so.
static int withdraw(Account* account, int amount) {
  if (account->balance - amount < -LIMIT) return 0;
  account->balance -= amount;
  return 1;
}

typedef struct {
  int kind;
  char payer[16], payee[16];
  int amount;
} Entry;

// The next of a sequence of pseudo-random numbers from 1 to 2^31 - 2, each
// worked out without overflowing 32 bits.
static int next_random(int seed) {
  int result = 16807 * (seed % 127773) - 2836 * (seed / 127773);
  return result <= 0 ? result + 2147483647 : result;
}

static void account_name(char* name, size_t size, int number) {
  const char* syllables = "kalomineruvisotadebo";
  snprintf(name, size, "%.2s%.2s-%d", syllables + 2 * (number % 10),
           syllables + 2 * (number / 10 % 10), number);
}

static void report(int days, int opened, int entries) {
  int seed = 7;
  Ledger ledger = {calloc(8, sizeof(Account*)), 8, malloc(8 * sizeof(Account*)), 0, 8};
  for (int number = 1; number <= opened; number++) {
    char name[16];
    seed = next_random(seed);
    account_name(name, sizeof name, number);
    open_account(&ledger, name, seed % 20000);
  }
  // A fiftieth of the names that the journal gives belong to no account.
  Entry* journal = malloc(entries * sizeof(Entry));
  for (int i = 0; i < entries; i++) {
    Entry* entry = &journal[i];
    seed = next_random(seed);
    entry->kind = seed % 10;
    entry->amount = 100 + seed / 10 % 30000;
    if (entry->kind == 9) entry->amount *= 3;
    seed = next_random(seed);
    account_name(entry->payer, sizeof entry->payer, 1 + seed % (opened + opened / 50));
    seed = next_random(seed);
    account_name(entry->payee, sizeof entry->payee, 1 + seed % opened);
  }

  int refused = 0, unknown = 0, fees = 0;
  for (int day = 1; day <= days; day++) {
    for (int i = 0; i < entries; i++) {
      const Entry* entry = &journal[i];
      Account* payer = find(&ledger, entry->payer);
      if (!payer) {
        unknown++;
        continue;
      }
      int paid = 1;
      switch (entry->kind) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: payer->balance += entry->amount; break;
        case 5:
        case 6:
        case 9: paid = withdraw(payer, entry->amount); break;
        default: {
          Account* payee = find(&ledger, entry->payee);
          if (!payee) {
            unknown++;
            continue;
          }
          paid = withdraw(payer, entry->amount);
          if (paid) payee->balance += entry->amount;
        }
      }
      if (!paid) {
        refused++;
        payer->balance -= FEE;
        fees += FEE;
      }
    }
    // Interest on what is held, a charge on what is owed.
    for (int i = 0; i < ledger.count; i++) {
      Account* account = ledger.accounts[i];
      if (account->balance > 0)
        account->balance += account->balance / 10000;
      else
        account->balance -= 10;
    }
  }

  long long total = 0;
  int checksum = 0;
  const Account* richest = ledger.accounts[0];
  for (int i = 0; i < ledger.count; i++) {
    const Account* account = ledger.accounts[i];
    total += account->balance;
    checksum = (checksum * 31 + (account->balance % 1000 + 1000) % 1000) % 1000003;
    if (account->balance > richest->balance) richest = account;
  }
  printf(
      "%d accounts, %d days of %d entries: %d overdrafts refused, %d unknown accounts, %d in "
      "fees\n",
      opened, days, entries, refused, unknown, fees);
  printf("  %lld held in all, the most by %s: %d, checksum %d\n", total, richest->name,
         richest->balance, checksum);
  for (int i = 0; i < ledger.count; i++) {
    free(ledger.accounts[i]->name);
    free(ledger.accounts[i]);
  }
  free(ledger.accounts);
  free(ledger.slots);
  free(journal);
}

int main(void) {
  report(1, 10, 40);
  report(120, 4000, 50000);
  return 0;
}
