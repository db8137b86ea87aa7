#!/usr/bin/env python3
"""Generate valid, terminating Korvel programs and check that every way of running one agrees.

  wrong_code.py RUNNER [--seed N] [--count N] [--also RUNNER2] [--keep DIR] [-j N]

Each program is run as `RUNNER -O0`, `-O1` and `-O2` (and as `RUNNER2 -O0` and `-O2` for every
--also, a second back end: the IA-32 one computes with x87 registers at -O0, SSE2 above); their exit statuses and outputs must be equal, and every object reported
made must be reported destroyed once. A crash, a hang, a compile error, an internal failure
("Please report" on stderr) or a sanitizer's report (from RUNNER built by the sanitize preset) is a
fault whatever the levels say. -j runs that many programs at once (by default the cores, 4 at
most). --features adds to the programs (or KORVEL_FUZZ_FEATURES, as in "objects,try,arrays", or
"all"): objects; Try, with or without a Catch, in the functions and in a main program of its own;
arrays; fields, a class whose methods compute with its fields and Shared fields of every width,
Variants among them, beside parameters and locals of the same types; frames, functions with more
than 32 KB of locals; names, methods and Aliases named like the run-time routines.
Failing programs are written to DIR (default: the current directory) as wrong-code-SEED.kv, and
`--reduce FILE` shrinks one, line by line, to FILE.min.kv with a fault of the same kind.

The programs use what every level and back end must agree on: integers of every width wrap,
reals stay finite, no integer is divided by zero or taken Mod 0, and no real that may be NaN is
compared. The short run in the tests is --count 40; KORVEL_FUZZ_COUNT sets the count of a long
run, as in `KORVEL_FUZZ_COUNT=5000 tests/fuzz/wrong_code.py build/release/bin/korvel`.
"""
import argparse
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

# Long enough for the optimising levels to compile a large program on a busy machine, or under an
# emulator or the sanitizers; a hang is still one.
TIMEOUT_SECONDS = 90

INTEGERS = ["Int8", "UInt8", "Int16", "UInt16", "Integer", "UInt32", "Int64", "UInt64"]
REALS = ["Single", "Double"]
NUMERIC = INTEGERS + REALS + ["Currency"]
TYPES = NUMERIC + ["String", "Boolean"]

INTEGER_LITERALS = ["0", "1", "2", "3", "7", "-1", "-2", "100", "127", "128", "-128", "255",
                    "256", "1000", "32767", "-32768", "65535", "65536", "100000", "2147483647",
                    "-2147483647", "&hFF", "&h7FFF", "&hFFFF", "4294967295", "4294967296",
                    "-4294967297", "1099511627776", "&h8000"]
REAL_LITERALS = ["0.5", "1.25", "-3.75", "2.5", "0.1", "100.0", "1e3", "2.5e-3", "-0.125",
                 "3.14159", "1e10", "65536.5"]
DIVISORS = ["1", "-1", "2", "3", "7", "8", "-8", "10", "255", "256", "-7", "65536", "1000000007",
            "2147483647", "4294967296", "&h80000000"]
STRING_LITERALS = ['""', '"a"', '"b"', '"abc"', '"Hello"', '"x y"', '"42"', '"-7.5"', '"zz"',
                   '"MiXeD"', '" pad "', '"HELLO"', '"a@"', '"A`"', '"[z]"', '"{Z}"', '"é"', '"É"']
# Texts that differ in the case of letters, by the bit of case elsewhere, or beyond seven bits.
CASE_TWINS = [('"Hello"', '"HELLO"'), ('"MiXeD"', '"mixed"'), ('"a@"', '"A`"'), ('"[z]"', '"{Z}"'),
              ('"^x"', '"~X"'), ('"é"', '"É"'), ('"abc"', '"ABCD"')]

PRELUDE = """\
Function P64(v As Int64) As String
  Return Str(v \\ 1000000000) + "_" + Str(v Mod 1000000000)
End Function

Function PU64(v As UInt64) As String
  Return Str(v \\ 1000000000) + "_" + Str(v Mod 1000000000)
End Function

Function PB(b As Boolean) As String
  If b Then Return "T"
  Return "F"
End Function

"""


# Every object says when it is made and when it is destroyed, which must happen exactly once.
OBJECTS = """\
Dim gMade As Integer

Class Box
  Dim id As Integer
  Dim v As Int64
  Dim link As Box

  Sub Constructor(value As Int64)
    gMade = gMade + 1
    id = gMade
    v = value
    Print "new " + Str(id)
  End Sub

  Sub Destructor()
    Print "bye " + Str(id)
  End Sub
End Class

Function VOf(b As Box) As Int64
  If b Is Nil Then Return -1
  Return b.v
End Function

Function Chain(b As Box) As String
  If b Is Nil Then Return "nil"
  Return Str(b.id) + ">" + Chain(b.link)
End Function

"""

EXCEPTIONS = """\
Class Oops
  Inherits RuntimeException
End Class

"""

# A structure that makes a frame larger than 32 KB, beyond the reach of 16-bit displacements.
ROOM = """\
Module Room
  Structure Big
    cells(9999) As Integer
  End Structure
End Module

"""
BIG_CELLS = ["pad.cells(0)", "pad.cells(9999)"]

# The kinds of the fields of the class of methods, and those of its Shared fields.
FIELD_KINDS = INTEGERS + REALS + ["Currency", "String", "Boolean", "Variant"]
SHARED_KINDS = ["Integer", "Int64", "UInt64", "Currency", "Double", "Variant"]

# Routines that compiled code calls by name; a script's method may be named like any of them.
RUNTIME_NAMES = ["RuntimeAddString", "RuntimeStringCompare", "RuntimeCheckStack",
                 "RuntimeNewObject", "KORVYieldToKV", "RuntimeInit", "RuntimeExit",
                 "RuntimeLockString", "RuntimeUnlockString", "RuntimeLockObject",
                 "RuntimeUnlockObject", "RuntimeMulSInt64", "RuntimeDivSInt64", "RuntimeModUInt64",
                 "RuntimeMulCurrency", "RuntimeCvtSInt64ToReal64", "RuntimeCvtReal64ToSInt32",
                 "RuntimeRaiseException", "RuntimeNilObject", "VariantAdd", "Int32ToVariant",
                 "RuntimeCreateArray", "RuntimeShiftLeftInt64"]

FEATURES = ["objects", "try", "arrays", "fields", "frames", "names"]
# The element types of arrays; an array's kind is its element type and "()".
ELEMENTS = ["Integer", "Int64", "UInt8", "Double", "String"]


class Function:
    def __init__(self, name, params, result, cost, method=False):
        self.name = name
        self.method = method  # of the class of methods, called through its object outside
        self.params = params  # [(name, type, byref)]
        self.result = result  # a type, or None for a Sub
        self.cost = cost


class Generator:
    """One program; every choice comes from the seeded random source."""

    def __init__(self, seed, features=()):
        self.random = random.Random(seed)
        self.features = set(features)
        self.types = (TYPES + (["Box"] if "objects" in self.features else [])
                      + (["Variant"] if "fields" in self.features else []))
        self.functions = []
        self.globals = []
        self.fields = []  # of the class of methods while its methods are made
        self.counter = 0
        self.in_function = False
        self.in_main = False

    def fresh(self, prefix):
        self.counter += 1
        return f"{prefix}{self.counter}"

    def chance(self, p):
        return self.random.random() < p

    def pick(self, items):
        return self.random.choice(items)

    # Expressions. Each is parenthesised where it could bind wrongly in a larger one.

    def literal(self, kind):
        if kind in INTEGERS:
            return self.pick(INTEGER_LITERALS)
        if kind in REALS or kind == "Currency":
            return self.pick(REAL_LITERALS + INTEGER_LITERALS[:8])
        if kind == "String":
            return self.pick(STRING_LITERALS)
        if kind == "Box":
            return self.pick(["Nil", "New Box(7)"])
        if kind == "Variant":
            return self.pick(INTEGER_LITERALS + REAL_LITERALS)
        return self.pick(["True", "False"])

    def variables_of(self, scope, kinds):
        return [name for name, kind in scope if kind in kinds]

    def numeric(self, scope, depth, want=None):
        """An expression of some numeric type (of the type `want` when given)."""
        if want is not None and self.chance(0.3):
            return f"CType({self.numeric(scope, depth)}, {want})"
        if depth <= 0 or self.chance(0.25):
            names = self.variables_of(scope, [want] if want else NUMERIC + ["Variant"])
            if names and self.chance(0.75):
                return self.pick(names)
            literal = self.literal(want or self.pick(NUMERIC))
            return f"CType({literal}, {want})" if want else literal
        depth -= 1
        roll = self.random.randrange(14)
        if roll < 5:
            op = self.pick(["+", "-", "*", "+", "-"])
            return f"({self.numeric(scope, depth, want)} {op} {self.numeric(scope, depth, want)})"
        if roll == 5:
            a, b = self.pick(INTEGERS), self.pick(INTEGERS)
            op = self.pick(["\\", "Mod"])
            if self.chance(0.4):
                # A constant divisor invites shifts and multiplications in its place.
                return (f"(CType({self.numeric(scope, depth)}, {a}) {op} "
                        f"{self.pick(DIVISORS)})")
            return (f"(CType({self.numeric(scope, depth)}, {a}) {op} "
                    f"(CType({self.numeric(scope, depth)}, {b}) Or 1))")
        if roll == 6:
            a = self.pick(INTEGERS)
            op = self.pick(["And", "Or", "Xor"])
            return (f"(CType({self.numeric(scope, depth)}, {a}) {op} "
                    f"CType({self.numeric(scope, depth)}, {self.pick(INTEGERS)}))")
        if roll == 7:
            return f"(Not CType({self.numeric(scope, depth)}, {self.pick(INTEGERS)}))"
        if roll == 8:
            return f"(-{self.numeric(scope, depth, want)})"
        if roll == 9:
            divisor = self.pick(INTEGERS)
            return (f"({self.numeric(scope, depth)} / "
                    f"(CType({self.numeric(scope, depth)}, {divisor}) Or 1))")
        if roll == 10:
            element = self.element(scope, depth, [k for k in ELEMENTS if k in NUMERIC])
            if element:
                return element
            call = self.call_expression(scope, depth, NUMERIC)
            if call:
                return call
        if roll == 11:
            if "objects" in self.features and self.chance(0.3):
                return f"VOf({self.box(scope, depth)})"
            return self.pick([f"({self.finite(scope)} ^ {self.random.randrange(4)})",f"Len({self.string(scope, depth)})",
                              f"Asc({self.string(scope, depth)})",
                              f"Abs({self.numeric(scope, depth)})",
                              f"Floor({self.numeric(scope, depth)})",
                              f"Round({self.numeric(scope, depth)})",
                              f"Sqrt(Abs({self.numeric(scope, depth)}))",
                              f"Max({self.numeric(scope, depth)}, {self.numeric(scope, depth)})",
                              f"Min({self.numeric(scope, depth)}, {self.numeric(scope, depth)})",
                              f"Val({self.string(scope, depth)})"])
        return f"CType({self.numeric(scope, depth)}, {want or self.pick(NUMERIC)})"

    def string(self, scope, depth):
        if depth <= 0 or self.chance(0.3):
            names = self.variables_of(scope, ["String"])
            if names and self.chance(0.7):
                return self.pick(names)
            return self.literal("String")
        depth -= 1
        roll = self.random.randrange(9)
        if roll < 3:
            return f"({self.string(scope, depth)} + {self.string(scope, depth)})"
        if roll == 3:
            return f"Str({self.numeric(scope, depth)})"
        if roll == 4:
            small = f"CType({self.numeric(scope, depth)}, Int8)"
            return self.pick([f"Left({self.string(scope, depth)}, {small})",
                              f"Right({self.string(scope, depth)}, {small})",
                              f"Mid({self.string(scope, depth)}, {small}, 3)"])
        if roll == 5:
            return self.pick([f"Uppercase({self.string(scope, depth)})",
                              f"Lowercase({self.string(scope, depth)})",
                              f"Trim({self.string(scope, depth)})",
                              f"Hex(CType({self.numeric(scope, depth)}, Integer))",
                              f"Chr(65 + (CType({self.numeric(scope, depth)}, UInt8) Mod 26))"])
        if roll == 6:
            element = self.element(scope, depth, ["String"])
            if element:
                return element
            call = self.call_expression(scope, depth, ["String"])
            if call:
                return call
        if roll == 7:
            if "objects" in self.features and self.chance(0.3):
                return f"Chain({self.box(scope, depth)})"
            return f"PB({self.boolean(scope, depth)})"
        return f"Left({self.string(scope, depth)} + {self.string(scope, depth)}, 12)"

    def finite(self, scope):
        """A real operand that cannot be NaN: a real variable (they all stay small), or a sum."""
        names = self.variables_of(scope, REALS)
        if not names:
            return self.pick(REAL_LITERALS)
        if self.chance(0.3):
            return f"({self.pick(names)} {self.pick(['+', '-', '*'])} {self.pick(names)})"
        return self.pick(names)

    def comparable(self, scope, depth):
        """Two operands that may be compared: reals only when they cannot be NaN."""
        if self.chance(0.3):
            if self.chance(0.3):
                # Left keeps a comparison of two literals from being folded.
                a, b = self.pick(CASE_TWINS)
                return (f"Left({a}, 12)", b) if self.chance(0.5) else (b, f"Left({a}, 12)")
            return self.string(scope, depth), self.string(scope, depth)
        if self.chance(0.1):
            # Booleans are only equal or not.
            return self.boolean(scope, depth), self.boolean(scope, depth), ["=", "<>"]
        if self.chance(0.3):
            other = self.finite(scope) if self.chance(0.5) else self.numeric(scope, depth, "Integer")
            return self.finite(scope), other
        kind = self.pick(INTEGERS + ["Currency"])
        return (f"CType({self.numeric(scope, depth)}, {kind})",
                self.numeric(scope, depth, self.pick(INTEGERS)))

    def boolean(self, scope, depth):
        if depth <= 0 or self.chance(0.2):
            names = self.variables_of(scope, ["Boolean"])
            if names and self.chance(0.6):
                return self.pick(names)
            if self.chance(0.3):
                return self.literal("Boolean")
        depth -= 1
        roll = self.random.randrange(6)
        if roll < 3:
            a, b, *ops = self.comparable(scope, depth)
            return f"({a} {self.pick(ops[0] if ops else ['=', '<>', '<', '<=', '>', '>='])} {b})"
        if roll == 3:
            return f"(Not {self.boolean(scope, depth)})"
        if roll == 4:
            call = self.call_expression(scope, depth, ["Boolean"])
            if call:
                return call
        op = self.pick(["And", "Or", "Xor"])
        return f"({self.boolean(scope, depth)} {op} {self.boolean(scope, depth)})"

    def index(self, array, scope, depth):
        """A subscript within the array, which never has fewer than one element."""
        return f"(CType({self.numeric(scope, depth)}, UInt16) Mod (UBound({array}) + 1))"

    def element(self, scope, depth, kinds):
        names = self.variables_of(scope, [kind + "()" for kind in kinds])
        if not names or self.chance(0.5):
            return None
        array = self.pick(names)
        return f"{array}({self.index(array, scope, depth)})"

    def array_statement(self, scope):
        arrays = [(name, kind) for name, kind in scope if kind.endswith("()")]
        if not arrays:
            return None
        array, kind = self.pick(arrays)
        element = kind.removesuffix("()")
        value = lambda: self.expression(element, scope, 2)
        roll = self.random.randrange(8)
        if roll < 3:
            return [f"{array}({self.index(array, scope, 2)}) = {value()}"]
        if roll == 7:
            # The variable takes another array of its kind, or its own again.
            others = [name for name, k in scope if k == kind and not set("(.") & set(name)]
            if array in others:
                return [f"{array} = {self.pick(others)}"]
            return None
        if roll == 3:
            return [f"{array}.Append({value()})"]
        if roll == 4:
            return [f"{array}.Insert({self.index(array, scope, 2)}, {value()})"]
        if roll == 5:
            return [f"If UBound({array}) > 0 Then {array}.Remove({self.index(array, scope, 2)})"]
        if self.chance(0.5):
            item = self.fresh("e")
            return [f"For Each {item} As {element} In {array}",
                    f'  Print "{item} " + {self.show(item, element)}', "Next"]
        return [f"Redim {array}({self.random.randrange(0, 5)})"]

    def box(self, scope, depth):
        names = self.variables_of(scope, ["Box"])
        roll = self.random.randrange(6)
        if names and roll < 3:
            return self.pick(names)
        if roll == 3:
            return "Nil"
        if roll == 4 and depth > 0:
            call = self.call_expression(scope, depth - 1, ["Box"])
            if call:
                return call
        return f"New Box({self.numeric(scope, max(depth - 1, 0))})"

    def expression(self, kind, scope, depth):
        if kind == "Box":
            return self.box(scope, depth)
        if kind == "String":
            return self.string(scope, depth)
        if kind == "Boolean":
            return self.boolean(scope, depth)
        if kind == "Variant":
            # A number that stays finite: a Variant computes with whatever it holds.
            value = self.numeric(scope, depth)
            return self.pick([f"CType({value}, Integer)", f"CType({value}, Int64)",
                              self.bounded(value, "Double"), f"CType({value}, Currency)"])
        return self.numeric(scope, depth, kind if self.chance(0.2) else None)

    def arguments(self, function, scope, depth):
        """The arguments of a call, or None when a ByRef parameter finds no variable."""
        values = []
        for _, kind, byref in function.params:
            if byref or kind.endswith("()"):
                # A field of another object, or an element of a structure, is no variable.
                names = [name for name, k in scope
                         if k == kind and not name.startswith("i") and not set("(.") & set(name)]
                if not names:
                    return None
                values.append(self.pick(names))
            else:
                values.append(self.expression(kind, scope, depth))
        return ", ".join(values)

    def callable(self, kinds):
        return [f for f in self.functions if f.result in kinds and f.cost * self.weight <= 3000]

    def call_expression(self, scope, depth, kinds):
        candidates = self.callable(kinds)
        if not candidates:
            return None
        function = self.pick(candidates)
        arguments = self.arguments(function, scope, depth)
        if arguments is None:
            return None
        self.cost += function.cost * self.weight
        return f"{self.called(function)}({arguments})"

    def called(self, function):
        """How the code being made names a function: a method through the object, outside."""
        return function.name if not function.method or self.fields else f"hold.{function.name}"

    def show(self, name, kind):
        if kind in ("Int64",):
            return f"P64({name})"
        if kind == "UInt64":
            return f"PU64({name})"
        if kind == "String":
            return f'"[" + {name} + "]"'
        if kind == "Boolean":
            return f"PB({name})"
        if kind == "Box":
            return f"Chain({name})"
        if kind == "Variant":
            return f"CType({name}, String)"
        if kind.endswith("()"):
            # Every array keeps at least one element.
            element = self.show(f"{name}(0)", kind.removesuffix("()"))
            return f'Str(UBound({name})) + ":" + {element}'
        return f"Str({name})"

    @staticmethod
    def bounded(value, kind):
        """The value made a small real, so that real variables never overflow into NaN."""
        return f"CType(CType({value}, Int16), {kind}) / 4"

    # Statements.

    def assignment(self, scope, targets):
        name, kind = self.pick(targets)
        if kind == "String" and self.chance(0.4):
            # A chain onto the variable's own text, whose parts may read, join or change it; a cut
            # now and then keeps it short or long.
            parts = [self.string(scope, 2) if self.chance(0.8) else name
                     for _ in range(self.random.randrange(1, 5))]
            bound = self.pick([40, 300, 900])
            return [f"{name} = {name} + " + " + ".join(parts),
                    f"If Len({name}) > {bound} Then {name} = Right({name}, {bound // 3})"]
        value = self.expression(kind, scope, 3)
        if kind == "String":
            value = f"Left({value}, 24)"
        elif kind in REALS:
            value = self.bounded(value, kind)
        elif kind in NUMERIC + ["Variant"] and self.chance(0.3):
            value = f"{name} + {value}"
        return [f"{name} = {value}"]

    def block(self, scope, targets, loops, depth, size):
        lines, scope, targets = [], list(scope), list(targets)
        for _ in range(size):
            lines += self.statement(scope, targets, loops, depth)
        return lines

    def statement(self, scope, targets, loops, depth):
        self.cost += self.weight
        roll = self.random.randrange(20)
        if depth <= 0 or roll < 6:
            return self.assignment(scope, targets)
        depth -= 1
        if roll < 8:
            name, kind = self.pick(scope)
            return [f'Print "{name} " + {self.show(name, kind)}']
        if roll == 8:
            lines = [f"If {self.boolean(scope, 2)} Then"]
            lines += self.indent(self.block(scope, targets, loops, depth, 2))
            for _ in range(self.random.randrange(2)):
                lines.append(f"ElseIf {self.boolean(scope, 2)} Then")
                lines += self.indent(self.block(scope, targets, loops, depth, 1))
            if self.chance(0.5):
                lines.append("Else")
                lines += self.indent(self.block(scope, targets, loops, depth, 2))
            return lines + ["End If"]
        if roll == 9 and self.weight < 40:
            counter = self.fresh("i")
            first = self.random.randrange(-3, 4)
            count = self.random.randrange(0, 5)
            # Counters of other types count within their range, so that none wraps around.
            kind = self.pick(["Integer", "Integer", "Int64", "Int16", "Double"])
            if self.chance(0.2):
                kind, first = "UInt8", self.random.randrange(0, 240)
            if kind == "Double" and self.chance(0.5):
                head = f"For {counter} As Double = {first} To {first + count / 2} Step 0.5"
                count = 2 * count
            elif self.chance(0.3) and kind != "UInt8":
                head = f"For {counter} As {kind} = {first + count} DownTo {first}"
            elif self.chance(0.3):
                head = f"For {counter} As {kind} = {first} To {first + 2 * count} Step 2"
            else:
                head = f"For {counter} As {kind} = {first} To {first + count}"
            return [head] + self.loop_body(scope + [(counter, kind)], targets,
                                           loops + [("For", counter)], depth, count + 1) + ["Next"]
        if roll == 10 and self.weight < 40:
            counter = self.fresh("w")
            count = self.random.randrange(1, 5)
            body = self.loop_body(scope, targets, loops + [("While", counter)], depth, count)
            return [f"Dim {counter} As Integer", f"While {counter} < {count}",
                    f"  {counter} = {counter} + 1"] + body + ["Wend"]
        if roll == 11 and self.weight < 40:
            counter = self.fresh("w")
            count = self.random.randrange(1, 5)
            body = self.loop_body(scope, targets, loops + [("Do", counter)], depth, count)
            if self.chance(0.4):
                return [f"Dim {counter} As Integer", f"Do Until {counter} >= {count}",
                        f"  {counter} = {counter} + 1"] + body + ["Loop"]
            return [f"Dim {counter} As Integer", "Do", f"  {counter} = {counter} + 1"] + body + [
                f"Loop Until {counter} >= {count}"]
        if roll == 12:
            return self.select_case(scope, targets, loops, depth)
        if roll == 13 and loops:
            kind, counter = self.pick(loops)
            word = self.pick(["Exit", "Continue"])
            # Bare, it acts on the innermost loop; with a kind, on the innermost of that kind.
            which = self.pick([f" {kind}", ""] + ([f" For {counter}"] if kind == "For" else []))
            return [f"If {self.boolean(scope, 2)} Then {word}{which}"]
        if roll == 14 and self.result is not None:
            value = self.expression(self.result, scope, 2)
            return [f"If {self.boolean(scope, 2)} Then Return {value}"]
        if roll in (15, 16) and "arrays" in self.features and self.chance(0.4):
            lines = self.array_statement(scope)
            if lines:
                return lines
        if roll == 15:
            candidates = self.callable([None] + self.types)
            if candidates:
                function = self.pick(candidates)
                arguments = self.arguments(function, scope, 2)
                if arguments is not None:
                    self.cost += function.cost * self.weight
                    name = self.called(function)
                    if function.result is None:
                        return [f"{name} {arguments}" if arguments else name]
                    return [f"Call {name}({arguments})"]
        if roll == 16 and self.chance(0.3) and self.in_function:
            leave = "Return" if self.result is None else "Exit Function"
            return [f"If {self.boolean(scope, 2)} Then {self.pick([leave, 'Exit', 'Exit Sub'] if self.result is None else [leave])}"]
        if roll == 16 and self.in_function:
            # A jump forward out of any blocks and loops, to the end of the procedure.
            return [f"If {self.boolean(scope, 2)} Then GoTo done"]
        if roll == 18 and "objects" in self.features:
            names = self.variables_of(scope, ["Box"])
            if names:
                target = self.pick(names)
                # Only new objects are linked, so that no cycle keeps objects alive.
                value = (f"New Box({self.numeric(scope, 2)})" if self.chance(0.4)
                         else self.numeric(scope, 2, "Int64"))
                field = "link" if value.startswith("New") else "v"
                return [f"If Not ({target} Is Nil) Then {target}.{field} = {value}"]
        if roll == 19 and "try" in self.features:
            if self.chance(0.4):
                return [f"If {self.boolean(scope, 2)} Then Raise New Oops"]
            lines = ["Try"] + self.indent(self.block(scope, targets, loops, depth, 2))
            if self.chance(0.35):
                # The exception, if any, goes on to a caller's handler once Finally has run.
                lines.append("Finally")
                lines += self.indent(self.block(scope, targets, loops, depth, 1))
                return lines + ["End Try"]
            # A handler's variable may not hide that of an enclosing one.
            lines.append(self.pick([f"Catch {self.fresh('e')} As Oops", "Catch"]))
            lines += self.indent(self.block(scope, targets, loops, depth, 1))
            if self.chance(0.4):
                lines.append("Finally")
                lines += self.indent(self.block(scope, targets, loops, depth, 1))
            return lines + ["End Try"]
        if roll == 17:
            name = self.fresh("s")
            kind = self.pick(self.types)
            if self.chance(0.5) and not self.in_main:
                # A Static keeps its value across the calls of one run.
                line = f"Static {name} As {kind}"
            else:
                value = self.expression(kind, scope, 2)
                line = f"Dim {name} As {kind} = {self.bounded(value, kind) if kind in REALS else value}"
            scope.append((name, kind))
            targets.append((name, kind))
            return [line]
        return self.assignment(scope, targets)

    def loop_body(self, scope, targets, loops, depth, count):
        saved = self.weight
        self.weight *= max(count, 1)
        body = self.indent(self.block(list(scope), list(targets), loops, depth,
                                      self.random.randrange(1, 4)))
        self.weight = saved
        return body

    def select_case(self, scope, targets, loops, depth):
        if self.chance(0.3):
            lines = [f"Select Case {self.string(scope, 2)}"]
            cases = [f"Case {self.pick(STRING_LITERALS)}",
                     f"Case {self.pick(STRING_LITERALS)}, {self.pick(STRING_LITERALS)}",
                     f'Case "a" To "m"', f"Case Is > {self.pick(STRING_LITERALS)}"]
        else:
            kind = self.pick(INTEGERS)
            lines = [f"Select Case CType({self.numeric(scope, 2)}, {kind})"]
            small = lambda: str(self.random.randrange(-5, 300))
            cases = [f"Case {small()}", f"Case {small()}, {small()}",
                     f"Case {small()} To {small()}",
                     f"Case Is {self.pick(['<', '>', '<=', '>=', '<>'])} {small()}"]
        for _ in range(self.random.randrange(1, 4)):
            lines.append(self.pick(cases))
            lines += self.indent(self.block(scope, targets, loops, depth, 1))
        if self.chance(0.5):
            lines.append("Case Else")
            lines += self.indent(self.block(scope, targets, loops, depth, 1))
        return lines + ["End Select"]

    @staticmethod
    def indent(lines):
        return ["  " + line for line in lines]

    # Declarations.

    def function(self, index, method=False):
        name = f"{'M' if method else 'F'}{index}"
        params = []
        for number in range(self.random.randrange(0, 5)):
            if "arrays" in self.features and self.chance(0.15):
                # ByRef, a call may make the caller's variable another array while the caller
                # works on the first.
                params.append((f"p{number}", self.pick(ELEMENTS) + "()", self.chance(0.3)))
            else:
                params.append((f"p{number}", self.pick(self.types), self.chance(0.3)))
        result = self.pick(self.types) if self.chance(0.75) else None
        self.result, self.weight, self.cost = result, 1, 0
        scope = [(p, k) for p, k, _ in params] + list(self.globals) + list(self.fields)
        locals_ = []
        lines = []
        if "frames" in self.features and self.chance(0.3):
            # Declared first, so that the locals and handlers after it lie more than 32 KB down.
            lines.append("Dim pad As Big")
            scope += [(cell, "Integer") for cell in BIG_CELLS]
        for number in range(self.random.randrange(1, 4)):
            kind = self.pick(self.types)
            locals_.append((f"v{number}", kind))
        for param, kind, _ in params:
            if kind in REALS:
                lines.append(f"{param} = {self.bounded(param, kind)}")
        for local, kind in locals_:
            value = self.expression(kind, scope, 2)
            if kind in REALS:
                value = self.bounded(value, kind)
            lines.append(f"Dim {local} As {kind} = {value}")
            scope.append((local, kind))
        if "arrays" in self.features:
            for number in range(self.random.randrange(0, 3)):
                kind = self.pick(ELEMENTS)
                lines.append(f"Dim a{number}({self.random.randrange(0, 4)}) As {kind}")
                locals_.append((f"a{number}", kind + "()"))
                scope.append((f"a{number}", kind + "()"))
        targets = [(name, kind) for name, kind in scope if not kind.endswith("()")]
        self.in_function = True
        if "pad" in lines[0] and "try" in self.features and self.chance(0.6):
            # A handler more than 32 KB down, reached with registers that still hold what the last
            # assignment computed.
            body = self.assignment(scope, targets)
            if self.chance(0.3):
                body.append(f"If {self.boolean(scope, 2)} Then Raise New Oops")
            body += self.assignment(scope, targets)
            lines += ["Try"] + self.indent(body) + ["Finally"]
            lines += self.indent(self.block(scope, targets, [], 1, 1)) + ["End Try"]
        lines += self.block(scope, targets, [], 3, self.random.randrange(3, 8))
        self.in_function = False
        lines.append("done:")
        for local, kind in locals_ + [(p, k) for p, k, _ in params]:
            lines.append(f'Print "{name}.{local} " + {self.show(local, kind)}')
        # Without a Return the result is the zero of its type.
        if result is not None and self.chance(0.85):
            lines.append(f"Return {self.expression(result, scope, 3)}")
        header = ", ".join(f"{'ByRef ' if byref else ''}{p}{'()' if k.endswith('()') else ''} As "
                           f"{k.removesuffix('()')}" for p, k, byref in params)
        kind = "Function" if result else "Sub"
        tail = f" As {result}" if result else ""
        text = [f"{kind} {name}({header}){tail}"] + self.indent(lines) + [f"End {kind}", ""]
        self.functions.append(Function(name, params, result, self.cost + 1, method))
        return text

    def holder(self):
        """The class of methods: fields and Shared fields of every kind, and methods that use
        them beside parameters and locals of the same kinds."""
        fields = [(f"f{kind}", kind) for kind in FIELD_KINDS]
        shared = [(f"s{kind}", kind) for kind in SHARED_KINDS]
        text = ["Class Holder"] + [f"  Dim {name} As {kind}" for name, kind in fields]
        text += [f"  Shared {name} As {kind}" for name, kind in shared] + [""]
        self.fields = fields + shared
        for index in range(self.random.randrange(2, 6)):
            text += self.indent(self.function(index, method=True))
        self.fields = []
        text += ["End Class", "", "Dim hold As New Holder"]
        text += [f"hold.{name} = {self.literal(kind)}" for name, kind in fields]
        text += [f"Holder.{name} = {self.literal(kind)}" for name, kind in shared]
        outside = [(f"hold.{name}", kind) for name, kind in fields]
        outside += [(f"Holder.{name}", kind) for name, kind in shared]
        return text + [""], outside

    def runtime_names(self):
        """Subs and Aliases named like run-time routines, each the script's own."""
        names = self.random.sample(RUNTIME_NAMES, self.random.randrange(2, 6))
        text, hooks = [], []
        for number, routine in enumerate(names):
            if number % 2 == 0:
                text += [f"Sub {routine}()", f'  Print "own {routine}"', "End Sub", ""]
                self.functions.append(Function(routine, [], None, 1))
            elif self.chance(0.5):
                hooks += [f"  Sub H{number} Alias \"{routine}\" ()",
                          f'    Print "own {routine}"', "  End Sub"]
                self.functions.append(Function(f"Hooks.H{number}", [], None, 1))
            else:
                hooks += [f"  Function H{number} Alias \"{routine}\" (a As Int64, b As Int64) "
                          "As Int64", "    Return a - b", "  End Function"]
                self.functions.append(Function(f"Hooks.H{number}",
                                               [("a", "Int64", False), ("b", "Int64", False)],
                                               "Int64", 1))
        if hooks:
            text += ["Module Hooks"] + hooks + ["End Module", ""]
        return text

    def program(self):
        text = [PRELUDE]
        if "objects" in self.features:
            text.append(OBJECTS)
        if "try" in self.features:
            text.append(EXCEPTIONS)
        if "frames" in self.features:
            text.append(ROOM)
        if "names" in self.features:
            text += self.runtime_names()
        for number in range(self.random.randrange(2, 6)):
            kind = self.pick(self.types)
            self.globals.append((f"g{number}", kind))
            text.append(f"Dim g{number} As {kind} = {self.literal(kind)}")
        text.append("")
        for index in range(self.random.randrange(2, 8)):
            text += self.function(index)
        outside = []
        if "fields" in self.features:
            lines, outside = self.holder()
            text += lines
        self.result, self.weight, self.cost = None, 1, 0
        scope = list(self.globals)
        if "try" in self.features or "fields" in self.features:
            # Statements of the main program itself, whose variables are globals.
            self.in_main = True
            main = self.block(scope + outside, scope + outside, [], 3,
                              self.random.randrange(2, 6))
            self.in_main = False
            if "try" in self.features:
                main = ["Try"] + self.indent(main) + ["Catch e As Oops", '  Print "caught"',
                                                      "End Try"]
            text += main
        for function in self.functions:
            for _ in range(self.random.randrange(1, 3)):
                arguments = self.arguments(function, scope, 2)
                if arguments is None:
                    continue
                name = self.called(function)
                if function.result is None:
                    call = [f"{name} {arguments}" if arguments else name]
                else:
                    value = f"{name}({arguments})"
                    call = [f'Print "{function.name} = " + {self.show(value, function.result)}']
                if "try" in self.features:
                    call = ["Try"] + self.indent(call) + ["Catch e As Oops", '  Print "caught"',
                                                          "End Try"]
                text += call
        for name, kind in self.globals + outside:
            text.append(f'Print "{name} " + {self.show(name, kind)}')
        return "\n".join(text) + "\n"


def run(command, path):
    try:
        done = subprocess.run(command + [str(path)], capture_output=True, timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return ("hang", b"", b"")
    return (done.returncode, done.stdout, done.stderr)


def lifetime_fault(stdout):
    """How the objects' reports depart from each being destroyed once after it was made."""
    made, destroyed = set(), set()
    for line in stdout.decode(errors="replace").splitlines():
        word, _, number = line.partition(" ")
        if word == "new":
            made.add(number)
        elif word == "bye":
            if number not in made:
                return f"object {number} destroyed before it was made"
            if number in destroyed:
                return f"object {number} destroyed twice"
            destroyed.add(number)
    if made - destroyed:
        return f"objects never destroyed: {' '.join(sorted(made - destroyed, key=int)[:10])}"
    return None


def fault_of(results):
    """What is wrong with one program's runs, or None."""
    for label, (status, stdout, stderr) in results.items():
        if status == "hang":
            return f"{label}: no result after {TIMEOUT_SECONDS} s"
        if status < 0:
            return f"{label}: killed by signal {-status}"
        if b"Please report" in stderr or b"internal" in stderr:
            return f"{label}: internal failure: {stderr.decode(errors='replace')[:400]}"
        # A runner built with the sanitizers reports memory faults and leaks.
        for report in (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:"):
            if report in stderr:
                where = stderr[stderr.index(report):].decode(errors="replace")
                return f"{label}: sanitizer: {where[:400]}"
        if status == 1:
            errors = [line for line in stderr.decode(errors="replace").splitlines()
                      if ": error: " in line]
            return f"{label}: compile errors: {' '.join(errors)[:400]}"
    (first, reference), *others = results.items()
    for label, result in others:
        if result[:2] != reference[:2]:
            return f"{label} differs from {first}"
    for label, (_, stdout, _) in results.items():
        if fault := lifetime_fault(stdout):
            return f"{label}: {fault}"
    return None


def runs_of(path, runners):
    results = {}
    for runner in runners:
        for level in ([0, 1, 2] if runner is runners[0] else [0, 2]):
            results[f"{Path(runner).name} -O{level}"] = run([runner, f"-O{level}"], path)
    return results


def kind_of(fault):
    """What a fault is, without the details that change as its program shrinks."""
    return fault.split(":")[0] + ":" + fault.split(":")[1].split("(")[0] if ":" in fault else fault


def reduce(path, runners):
    """Removes lines, then single lines, while the fault stays of its kind. Writes PATH.min.kv."""
    lines = path.read_text().splitlines()
    target = fault_of(runs_of(path, runners))
    if target is None:
        return None
    trial = path.with_suffix(".try.kv")
    chunk = len(lines) // 2
    while chunk >= 1:
        start = 0
        while start < len(lines):
            candidate = lines[:start] + lines[start + chunk:]
            trial.write_text("\n".join(candidate) + "\n")
            fault = fault_of(runs_of(trial, runners))
            if fault is not None and kind_of(fault) == kind_of(target):
                lines = candidate
            else:
                start += chunk
        chunk //= 2
    trial.unlink()
    reduced = path.with_suffix(".min.kv")
    reduced.write_text("\n".join(lines) + "\n")
    return reduced, target


def check(seed, runners, keep, features):
    source = Generator(seed, features).program()
    path = keep / f"wrong-code-{seed}.kv"
    path.write_text(source)
    fault = fault_of(runs_of(path, runners))
    if fault is None:
        path.unlink()
    return seed, fault


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("runner")
    parser.add_argument("--also", action="append", default=[])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=int(os.environ.get("KORVEL_FUZZ_COUNT", 40)))
    parser.add_argument("--keep", type=Path, default=Path("."))
    parser.add_argument("--features", default=os.environ.get("KORVEL_FUZZ_FEATURES", ""),
                        help=f"what else the programs use, of {','.join(FEATURES)}")
    parser.add_argument("-j", "--jobs", type=int, default=max(1, min(4, os.cpu_count() or 1)),
                        help="how many programs run at once")
    parser.add_argument("--print", action="store_true", help="print the program of --seed")
    parser.add_argument("--reduce", type=Path, help="shrink this failing program")
    arguments = parser.parse_args()
    features = [word for word in arguments.features.split(",") if word]
    if features == ["all"]:
        features = FEATURES
    if any(word not in FEATURES for word in features):
        parser.error(f"the features are {', '.join(FEATURES)}")
    if arguments.print:
        sys.stdout.write(Generator(arguments.seed, features).program())
        return 0
    if arguments.reduce:
        reduced = reduce(arguments.reduce, [arguments.runner] + arguments.also)
        print(f"{reduced[0]}: {reduced[1]}" if reduced else "no fault to reduce")
        return 0
    arguments.keep.mkdir(parents=True, exist_ok=True)
    runners = [arguments.runner] + arguments.also
    seeds = range(arguments.seed, arguments.seed + arguments.count)
    faults = 0
    with ThreadPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        for seed, fault in pool.map(lambda s: check(s, runners, arguments.keep, features), seeds):
            if fault:
                faults += 1
                print(f"seed {seed}: {fault}", flush=True)
    print(f"{arguments.count} programs, {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
