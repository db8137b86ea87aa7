/* The Korvel grammar. Its actions do the whole analysis: each one hands the values of its rule to a
   Compile... function and makes the rule's value from the answer. The actions of the directive lines
   and of the lines that close blocks run before any token of the next line is read, since Bison
   reduces them by default; conditional compilation skips source text from there. */

%define api.prefix {kvgrammar}
%define api.token.prefix {TOK_}
%define api.value.type {korvel::SemBase*}
%define api.pure full
%expect 0

%code requires {
namespace korvel {
class SemBase;
}
}

%code top {
#include "compiler/frontend/GrammarActions.h"

namespace {

// The lexer's own names, before the generated parser renames them for itself.
int kvgrammarlex(korvel::SemBase** value) {
  const int code = korvel::yylex();
  *value = korvel::yylval;
  return code;
}

void kvgrammarerror(const char* message) { korvel::yyerror(message); }

}  // namespace
}

%code {
// The stacks never grow: nesting beyond them is reported as too deep.
#define YYINITDEPTH 400
#define YYMAXDEPTH 400

using namespace korvel;

// The lexer and the grammar number the tokens alike.
constexpr bool Same(int grammar, int lexer) { return grammar == lexer; }
#define KEYWORD(name, text) static_assert(Same(TOK_##name, token::name));
#include "compiler/lexer/Keywords.def"
#define TOKEN(name) static_assert(Same(TOK_##name, token::name));
TOKEN(IDENTIFIER) TOKEN(INTEGER_LITERAL) TOKEN(STRING_LITERAL) TOKEN(ASSIGN) TOKEN(GE) TOKEN(LE)
TOKEN(NE) TOKEN(FLOAT_LITERAL) TOKEN(EOL) TOKEN(UNTERMINATED_STRING) TOKEN(COLOR_LITERAL)
TOKEN(LINE_CONTINUATION)
#undef TOKEN

// Ends the parse when the host asks for it; the rule has its value by then.
#define CHECK() \
  if (CheckDelegate()) YYABORT
}

%token If 258 Sub 259 Function 260 Until 261 As 262 End 263 Mod 264 Dim 265 Then 266 Else 267
%token While 268 Wend 269 Raise 270 For 271 Exception 272 Array 273 Of 274 Not 275 GoTo 276
%token And 277 Or 278 Nil 279 Rem 280 Next 281 ElseIf 282 To 283 True 284 False 285 ByRef 286
%token New 287 Select 288 Case 289 Return 290 Self 291 Do 292 Loop 293 Exit 294 Redim 295
%token DownTo 296 Step 297 IsA 298 Me 299 HashPragma 300 "#pragma" HashBad 301 HashTag 302
%token ByVal 303 Optional 304 Extends 305 Assigns 306 Const 307 HashIf 308 "#if"
%token HashElse 309 "#else" HashEndIf 310 "#endif" Declare 311 Class 312 Interface 313
%token Implements 314 Inherits 315 Property 316 Public 317 Private 318 Protected 319 Shared 320
%token Namespace 321 Module 322 Static 323 Event 324 Handles 325 Each 326 In 327 Catch 328
%token Try 329 Finally 330 Super 331 Lib 332 Inline68k 333 Is 334 Call 335 AddressOf 336
%token Delegate 337 ParamArray 338 HashElseIf 339 "#ElseIf" Soft 340 Continue 341 With 342
%token Structure 343 Enum 344 RaiseEvent 345 Xor 346 Global 347 Aggregates 348 Break 349
%token GetTypeInfo 350 Attributes 351 CType 352 AddHandler 353 RemoveHandler 354 WithEvents 355
%token WeakAddressOf 356
%token IDENTIFIER 359 INTEGER_LITERAL 360 STRING_LITERAL 361 ASSIGN 362 GE 363 LE 364 NE 365
%token FLOAT_LITERAL 368 EOL 369 UNTERMINATED_STRING 370 COLOR_LITERAL 371 LINE_CONTINUATION 372

%right ':'
%left Or Xor
%left And
%left '=' '<' '>' GE LE NE Is
%left '+' '-'
%left '*' '/' '\\' Mod
%precedence Not
%right '^'
%precedence IsA

%start program

%%

/* Program and top level */

program
  : %empty           { CompileMainProgram(nullptr); }
  | top_level_items  { CompileMainProgram($1); }
  ;

top_level_item
  : subroutine_declaration
  | function_declaration
  | attributes_opt class_declaration      { $$ = $2; }
  | attributes_opt interface_declaration  { $$ = $2; }
  | attributes_opt module_declaration     { $$ = $2; }
  | statement
  ;

/* A bad line is passed over, and what follows it is still checked: at the top level, and in a
   statement list, its first statement included. */
top_level_items
  : top_level_item
  | error                           { $$ = nullptr; RecoverAtTopLevel(); }
  | top_level_items top_level_item  { $$ = AppendSem($1, $2); }
  | top_level_items error           { $$ = $1; RecoverAtTopLevel(); }
  ;

/* Methods */

subroutine_declaration
  : shared_opt Sub method_name declare_attribute_opt
      { $$ = OpenMethodScope($3, $1); }
    '(' parameter_list ')' handles_opt method_implements_opt EOL
      { $$ = CompileFunction($3, $4, $7, nullptr, $9, $10); }
    method_body End Sub EOL
      { $$ = CompileEndFunction($3, $5, $7, $9, $13); CHECK(); }
  ;

function_declaration
  : shared_opt Function method_name declare_attribute_opt
      { $$ = OpenMethodScope($3, $1); }
    '(' parameter_list ')' As return_type handles_opt method_implements_opt EOL
      { $$ = CompileFunction($3, $4, $7, $10, $11, $12); }
    method_body End Function EOL
      { $$ = CompileEndFunction($3, $5, $7, $11, $15); CHECK(); }
  ;

method_name
  : IDENTIFIER
  | Property  { $$ = Identifier("Property"); }
  ;

method_body
  : statements_opt catch_blocks finally_block_opt  { $$ = ConcatenateCode(ConcatenateCode($1, $2), $3); }
  ;

return_type
  : type_name
  | type_name array_shape  { $$ = ArrayType($1, $2); }
  ;

event_return_type_opt
  : %empty         { $$ = nullptr; }
  | As return_type  { $$ = $2; }
  ;

method_implements_opt
  : %empty  { $$ = nullptr; }
  | method_implements
  ;

method_implements
  : Implements implemented_method_list  { $$ = $2; }
  ;

implemented_method
  : qualifier_list IDENTIFIER  { $$ = CompileMethodImplementsInterface($1, $2); }
  ;

implemented_method_list
  : implemented_method
  | implemented_method_list ',' implemented_method  { $$ = AppendSem($1, $3); }
  ;

handles_opt
  : %empty              { $$ = nullptr; }
  | Handles Event       { $$ = BooleanValue(true); }
  | Handles IDENTIFIER  { $$ = $2; }
  ;

/* Parameters and declared names */

parameter_type
  : As type_name              { $$ = $2; }
  | array_shape As type_name  { $$ = ArrayType($3, $1); }
  ;

parameter_modifier
  : ByVal       { $$ = Identifier("BYVAL"); }
  | ByRef       { $$ = Identifier("BYREF"); }
  | Assigns     { $$ = Identifier("ASSIGNS"); }
  | Extends     { $$ = Identifier("EXTENDS"); }
  | ParamArray  { $$ = Identifier("PARAMARRAY"); }
  | Optional    { $$ = Identifier("OPTIONAL"); }
  ;

parameter_modifiers
  : %empty                                  { $$ = nullptr; }
  | parameter_modifiers parameter_modifier  { $$ = AppendSem($1, $2); }
  ;

parameter_default_opt
  : %empty              { $$ = nullptr; }
  | '=' constant_value  { $$ = $2; }
  ;

parameter
  : parameter_modifiers declared_name parameter_type parameter_default_opt
      { $$ = CompileParameter($1, $2, $3, $4); }
  ;

parameter_list
  : %empty  { $$ = nullptr; }
  | parameter
  | parameter_list ',' parameter  { $$ = AppendSemItem($1, $3); }
  ;

declared_name
  : IDENTIFIER
  | Me             { $$ = CompileMeParam(); }
  | reserved_name  { $$ = ReservedWordAsIdentifier($1); }
  ;

reserved_name
  : Catch          { $$ = Identifier("Catch"); }
  | Each           { $$ = Identifier("Each"); }
  | Finally        { $$ = Identifier("Finally"); }
  | In             { $$ = Identifier("In"); }
  | Lib            { $$ = Identifier("Lib"); }
  | Super          { $$ = Identifier("Super"); }
  | Try            { $$ = Identifier("Try"); }
  | Call           { $$ = Identifier("Call"); }
  | AddressOf      { $$ = Identifier("AddressOf"); }
  | WeakAddressOf  { $$ = Identifier("WeakAddressOf"); }
  | Aggregates     { $$ = Identifier("Aggregates"); }
  ;

/* Exception handlers of method bodies and Try statements */

catch_blocks
  : %empty                    { $$ = nullptr; }
  | catch_blocks catch_block  { $$ = ConcatenateCode($1, $2); }
  ;

catch_block
  : catch_keyword EOL block  { $$ = CompileExceptionBlock($3, nullptr, nullptr); }
  | catch_keyword IDENTIFIER EOL
      { $$ = OpenCatchScope($2, nullptr); }
    block
      { $$ = CompileExceptionBlock($5, $4, nullptr); CloseScope(); }
  | catch_keyword IDENTIFIER As type_name EOL
      { $$ = OpenCatchScope($2, $4); }
    block
      { $$ = CompileExceptionBlock($7, $6, $4); CloseScope(); }
  ;

catch_keyword
  : Exception
  | Catch
  ;

finally_block
  : Finally EOL block  { $$ = $3 ? MakeDefaultExceptionHandler($3) : nullptr; }
  ;

finally_block_opt
  : %empty  { $$ = nullptr; }
  | finally_block
  ;

/* Attributes */

attributes_opt
  : %empty                            { $$ = nullptr; }
  | Attributes '(' attribute_list ')'  { $$ = CheckDuplicateAttributes($3); }
  ;

attribute_list
  : attribute
  | attribute_list ',' attribute  { $$ = AppendSemItem($1, $3); }
  ;

attribute
  : attribute_name attribute_value_opt  { $$ = CompileAttribute($1, $2); }
  ;

attribute_name
  : IDENTIFIER
  | STRING_LITERAL
  ;

attribute_value_opt
  : %empty              { $$ = nullptr; }
  | '=' constant_value  { $$ = $2; }
  ;

/* Type names */

type_name
  : qualified_type_name type_arguments_opt  { $$ = CompileTypeSpecialization($1, $2); }
  ;

qualified_type_name
  : qualifier_list IDENTIFIER  { $$ = CompileQualifiedTypeName($1, $2); }
  ;

qualifier_list
  : %empty                         { $$ = nullptr; }
  | qualifier_list IDENTIFIER '.'  { $$ = CompileTypeQualifier($1, $2); }
  ;

array_shape
  : '(' array_shape_commas ')'  { $$ = CountArrayDimensions($2); }
  ;

array_shape_commas
  : %empty                  { $$ = nullptr; }
  | array_shape_commas ','  { $$ = AppendSem($1, Int32Value(1)); }
  ;

type_arguments_opt
  : %empty                     { $$ = nullptr; }
  | Of type_name               { $$ = $2; }
  | Of '(' type_name_list ')'  { $$ = $3; }
  ;

type_name_list
  : type_name
  | type_name_list ',' type_name  { $$ = AppendSem($1, $3); }
  ;

/* Constant values */

constant_value
  : INTEGER_LITERAL
  | FLOAT_LITERAL
  | minus_sign INTEGER_LITERAL  { $$ = StartingAt($1, CompileNegation($2)); }
  | minus_sign FLOAT_LITERAL    { $$ = StartingAt($1, CompileNegation($2)); }
  | COLOR_LITERAL
  | STRING_LITERAL
  | True
  | False
  | qualifier_list IDENTIFIER  { $$ = CompileConstantLookup($1, $2); CHECK(); }
  | Nil                        { $$ = AtCurrentToken(NilValue()); }
  ;

/* Constants, variables and Static */

dim_name
  : declared_name array_bounds_opt  { $$ = AppendSem($1, $2); }
  ;

dim_name_list
  : dim_name
  | dim_name_list ',' dim_name  { $$ = AppendSem($1, $3); }
  ;

array_bounds
  : %empty  { $$ = Int32Value(-1); }
  | expression_list
  ;

array_bounds_opt
  : %empty                { $$ = nullptr; }
  | '(' array_bounds ')'  { $$ = $2; }
  ;

const_type_opt
  : %empty         { $$ = nullptr; }
  | As IDENTIFIER  { $$ = $2; }
  ;

const_declaration
  : Const IDENTIFIER const_type_opt '=' constant_value EOL  { $$ = CompileConst($2, $5, $3); }
  ;

dim_clause
  : dim_name_list As type_name                 { $$ = CompileDeclaration($1, $3, nullptr); }
  | dim_name_list As new_expression            { $$ = CompileNewObjectDeclaration($1, $3); }
  | dim_name_list As type_name '=' expression  { $$ = CompileDeclaration($1, $3, $5); }
  ;

dim_clauses
  : dim_clause
  | dim_clauses ',' dim_clause  { $$ = ConcatenateCode($1, $3); }
  ;

dim_body
  : dim_clauses  { $$ = FinalizeTemporaries($1); }
  ;

dim_statement
  : Dim dim_body EOL  { $$ = CompileDebugEntry($2); }
  | Static
      { $$ = nullptr; BeginStaticDeclaration(); }
    dim_body EOL
      { $$ = CompileStaticDeclaration($3); }
  ;

/* External declarations */

declare_statement
  : Soft
      { $$ = nullptr; BeginSoftDeclare(); }
    Declare external_method EOL
      { $$ = $4; }
  | Declare external_method EOL  { $$ = $2; }
  ;

external_method
  : Sub IDENTIFIER
      { $$ = nullptr; OpenExternalMethodScope($2); }
    Lib library_name declare_attribute_opt external_parameters_opt inline68k_opt
      { CloseScope(); $$ = CompileExternDeclaration($2, $5, $6, $7, nullptr); }
  | Function IDENTIFIER
      { $$ = nullptr; OpenExternalMethodScope($2); }
    Lib library_name declare_attribute_opt external_parameters_opt external_return_type inline68k_opt
      { CloseScope(); $$ = CompileExternDeclaration($2, $5, $6, $7, $8); }
  ;

library_name
  : constant_value  { $$ = CompileExternLib($1); }
  ;

declare_attribute_opt
  : %empty                     { $$ = nullptr; }
  | IDENTIFIER STRING_LITERAL  { $$ = CompileDeclareAttribute($1, $2); }
  ;

external_parameters_opt
  : %empty                  { $$ = nullptr; }
  | '(' parameter_list ')'  { $$ = $2; }
  ;

external_return_type
  : %empty         { $$ = nullptr; ErrorAtCurrentLine(ErrorCode::DeclareFunctionWithNoReturnType); }
  | As return_type  { $$ = $2; }
  ;

inline68k_opt
  : %empty  { $$ = nullptr; }
  | inline68k_clause  { $$ = nullptr; }
  ;

inline68k_clause
  : Inline68k
      { $$ = CurrentTokenMark(); }
    '('
      { $$ = CurrentTokenMark(); }
    STRING_LITERAL ')'
      { $$ = nullptr; CompileInline68k(MergeSourceRange($2->GetSourceRange(), $4->GetSourceRange())); }
  ;

/* Classes and their members */

class_declaration
  : Class IDENTIFIER EOL
      { $$ = CompileClass($2); }
    class_members_opt End Class EOL
      { $$ = CompileEndClass($2, $4, $5); }
  ;

class_members_opt
  : %empty  { $$ = nullptr; }
  | class_members
  ;

class_members
  : class_member
  | class_members class_member  { $$ = AppendSem($1, $2); }
  ;

class_member
  : attributes_opt scope_opt class_member_declaration  { $$ = $3; }
  | inherits_line
  | implements_line
  ;

class_member_declaration
  : property_declaration
  | const_declaration
  | subroutine_declaration
  | function_declaration
  | event_declaration
  | declare_statement
  | structure_declaration
  | enum_declaration
  | delegate_declaration
  ;

scope_opt
  : %empty     { $$ = nullptr; CompileScope(token::Public); }
  | Global     { $$ = CompileScope(token::Global); }
  | Public     { $$ = CompileScope(token::Public); }
  | Private    { $$ = CompileScope(token::Private); }
  | Protected  { $$ = CompileScope(token::Protected); }
  ;

shared_opt
  : %empty  { $$ = nullptr; }
  | Shared
  ;

dim_keyword_opt
  : %empty  { $$ = nullptr; }
  | Dim     { $$ = nullptr; }
  ;

inherits_line
  : Inherits type_name EOL  { $$ = CompileInheritance($2, nullptr); }
  ;

implements_line
  : Implements type_name EOL  { $$ = CompileImplements($2); }
  ;

/* Properties */

property_declaration
  : property_field
  | property_block
  ;

property_default_opt
  : %empty              { $$ = nullptr; }
  | '=' constant_value  { $$ = $2; }
  ;

property_field
  : shared_opt dim_keyword_opt declared_name array_bounds_opt As type_name property_default_opt EOL
      { $$ = FinalizeTemporaries(CompileProperty($3, $4, $6, $7)); }
  ;

property_block
  : shared_opt Property IDENTIFIER As type_name EOL
      { $$ = CompilePropertyBlock($3); }
    accessor_list End Property EOL
      { $$ = CompileEndPropertyBlock($3, $8); }
  ;

accessor_list
  : %empty                  { $$ = nullptr; }
  | accessor_list accessor  { $$ = AppendSemItem($1, $2); }
  ;

accessor
  : IDENTIFIER EOL
      { $$ = CompilePropertyAccessor($1); }
    method_body End IDENTIFIER EOL
      { $$ = CompileEndPropertyAccessor($1, $6, $3, $4); CHECK(); }
  ;

/* Events, interfaces and delegates */

event_declaration
  : Event IDENTIFIER
      { $$ = nullptr; OpenPrototypeScope($2); }
    '(' parameter_list ')' event_return_type_opt EOL
      { $$ = CompileEvent($2, $5, $7, nullptr); CloseScope(); }
  ;

interface_declaration
  : Interface IDENTIFIER EOL
      { $$ = OpenInterfaceScope($2); }
    aggregates_line_opt interface_members_opt End Interface EOL
      { $$ = CompileInterface($2, nullptr); }
  ;

aggregate_list
  : type_name
  | aggregate_list ',' type_name  { $$ = AppendSem($1, $3); }
  ;

aggregates_line_opt
  : %empty                      { $$ = nullptr; }
  | Aggregates aggregate_list EOL  { $$ = CompileAggregates($2); }
  ;

interface_members_opt
  : %empty  { $$ = nullptr; }
  | interface_members
  ;

interface_members
  : method_prototype
  | interface_members method_prototype  { $$ = AppendSem($1, $2); }
  ;

method_prototype
  : sub_prototype
  | function_prototype
  ;

sub_prototype
  : Sub method_name
      { $$ = nullptr; OpenPrototypeScope($2); }
    '(' parameter_list ')' EOL
      { CloseScope(); $$ = $2; }
  ;

function_prototype
  : Function method_name
      { $$ = nullptr; OpenPrototypeScope($2); }
    '(' parameter_list ')' As return_type EOL
      { CloseScope(); $$ = $2; }
  ;

delegate_declaration
  : Delegate method_prototype  { $$ = ValidateDelegateDeclaration($2); }
  ;

/* Structures */

structure_fields_opt
  : %empty  { $$ = nullptr; }
  | structure_fields
  ;

structure_fields
  : structure_field
  | structure_fields structure_field  { $$ = AppendSem($1, $2); }
  ;

structure_field
  : IDENTIFIER field_count_opt As type_name field_size_opt EOL
      { $$ = CompileStructureField($1, $2, $4, $5); }
  ;

field_count_opt
  : %empty  { $$ = nullptr; }
  | field_count
  ;

field_count
  : '(' INTEGER_LITERAL ')'  { $$ = $2; }
  ;

field_size_opt
  : %empty               { $$ = nullptr; }
  | '*' INTEGER_LITERAL  { $$ = $2; }
  ;

structure_declaration
  : Structure IDENTIFIER EOL
      { $$ = CompileStructure($2); }
    structure_fields_opt End Structure EOL
      { $$ = CompileEndStructure($2, $4, $5); }
  ;

/* Enumerations */

enum_members_opt
  : %empty  { $$ = nullptr; }
  | enum_members
  ;

enum_members
  : enum_member
  | enum_members enum_member  { $$ = AppendSem($1, $2); }
  ;

enum_member
  : IDENTIFIER enum_value_opt EOL  { $$ = CompileEnumValue($1, $2); }
  ;

enum_value_opt
  : %empty                 { $$ = nullptr; }
  | '=' constant_value     { $$ = $2; }
  | ASSIGN constant_value  { $$ = $2; }
  ;

enum_base_type_opt
  : %empty       { $$ = nullptr; }
  | As type_name  { $$ = $2; }
  ;

enum_declaration
  : Enum IDENTIFIER enum_base_type_opt EOL
      { $$ = CompileEnum($2, $3); }
    enum_members_opt End Enum EOL
      { $$ = CompileEndEnum($2); }
  ;

/* Modules */

module_declaration
  : Module IDENTIFIER EOL
      { $$ = CompileModule($2); }
    module_members_opt End Module EOL
      { $$ = CompileEndModule($4, $5); }
  ;

module_members_opt
  : %empty  { $$ = nullptr; }
  | module_members
  ;

module_members
  : module_member
  | module_members module_member  { $$ = AppendSem($1, $2); }
  ;

module_member
  : attributes_opt scope_opt module_member_declaration  { $$ = $3; }
  ;

module_member_declaration
  : module_declaration
  | class_declaration
  | interface_declaration
  | structure_declaration
  | enum_declaration
  | delegate_declaration
  | subroutine_declaration
  | function_declaration
  | property_declaration
  | const_declaration
  | declare_statement
  ;

/* Expressions */

expression
  : INTEGER_LITERAL            { $$ = $1; CHECK(); }
  | FLOAT_LITERAL              { $$ = $1; CHECK(); }
  | STRING_LITERAL             { $$ = CompileStringLiteral($1); CHECK(); }
  | True                       { $$ = $1; CHECK(); }
  | False                      { $$ = $1; CHECK(); }
  | COLOR_LITERAL              { $$ = $1; CHECK(); }
  | Nil                        { $$ = AtCurrentToken(NilValue()); }
  | reference                  { $$ = $1; CHECK(); }
  | expression And expression  { $$ = CompileAndOperation($1, $3); CHECK(); }
  | expression Or expression   { $$ = CompileOrOperation($1, $3); CHECK(); }
  | expression '>' expression  { $$ = CompileBinop($1, '>', $3); CHECK(); }
  | expression '<' expression  { $$ = CompileBinop($1, '<', $3); CHECK(); }
  | expression '=' expression  { $$ = CompileBinop($1, '=', $3); CHECK(); }
  | expression GE expression   { $$ = CompileBinop($1, kOperatorGE, $3); CHECK(); }
  | expression LE expression   { $$ = CompileBinop($1, kOperatorLE, $3); CHECK(); }
  | expression NE expression   { $$ = CompileBinop($1, kOperatorNE, $3); CHECK(); }
  | expression '+' expression  { $$ = CompileBinop($1, '+', $3); CHECK(); }
  | expression '-' expression  { $$ = CompileBinop($1, '-', $3); CHECK(); }
  | expression '*' expression  { $$ = CompileBinop($1, '*', $3); CHECK(); }
  | expression '/' expression  { $$ = CompileBinop($1, '/', $3); CHECK(); }
  | expression '\\' expression { $$ = CompileBinop($1, '\\', $3); CHECK(); }
  | expression Mod expression  { $$ = CompileBinop($1, kOperatorMod, $3); CHECK(); }
  | expression '^' expression  { $$ = CompileBinop($1, '^', $3); CHECK(); }
  | expression Xor expression  { $$ = CompileXorOperation($1, $3); CHECK(); }
  | expression Is expression   { $$ = CompileIs($1, $3); CHECK(); }
  | expression ':' expression  { $$ = CompilePair($1, $3); CHECK(); }
  | minus_sign expression %prec Not  { $$ = StartingAt($1, CompileNegation($2)); CHECK(); }
  | Not expression             { $$ = CompileNotOperation($2); CHECK(); }
  | expression IsA type_name   { $$ = CompileIsA($1, $3); }
  | new_expression             { $$ = $1; CHECK(); }
  | argument_list              { $$ = $1; CHECK(); }
  | address_of_expression      { $$ = $1; CHECK(); }
  | get_type_info_expression   { $$ = $1; CHECK(); }
  | raise_event_expression     { $$ = $1; CHECK(); }
  | ctype_expression           { $$ = $1; CHECK(); }
  | UNTERMINATED_STRING        { $$ = ReportUnterminatedString($1); CHECK(); }
  ;

/* References, argument lists and special expressions */

reference
  : IDENTIFIER argument_list_opt
      { $$ = CompileLookup($1, $2, nullptr, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false); }
  | reference '.' IDENTIFIER argument_list_opt
      { $$ = CompileScopeLookup($1, $3, $4, nullptr, kRequireFunctionResult); }
  | Self                  { $$ = CompileSelf(); }
  | Me                    { $$ = CompileMe(); }
  | Super                 { $$ = CompileSuper($1); }
  | Array argument_list   { $$ = BuildArrayFromArguments($2); CHECK(); }
  ;

expression_list
  : expression
  | expression_list ',' expression  { $$ = AppendSem($1, $3); }
  ;

expression_list_opt
  : %empty  { $$ = nullptr; }
  | expression_list
  ;

expression_opt
  : %empty  { $$ = nullptr; }
  | expression
  ;

argument_list
  : '(' expression_list_opt ')'  { $$ = $2; }
  ;

argument_list_opt
  : %empty  { $$ = nullptr; }
  | argument_list
  ;

ctype_target
  : type_name
  ;

ctype_expression
  : CType '(' expression ',' ctype_target ')'  { $$ = CompileCType($3, $5); }
  ;

address_of_expression
  : AddressOf IDENTIFIER                     { $$ = CompileAddressOf($2, false); }
  | AddressOf reference '.' IDENTIFIER       { $$ = CompileAddressOf($2, $4, false); }
  | WeakAddressOf IDENTIFIER                 { $$ = CompileAddressOf($2, true); }
  | WeakAddressOf reference '.' IDENTIFIER   { $$ = CompileAddressOf($2, $4, true); }
  ;

get_type_info_expression
  : GetTypeInfo '(' type_name ')'  { $$ = CompileGetType($3); }
  ;

new_expression
  : New
      { $$ = CurrentTokenMark(); }
    type_name argument_list_opt
      { $$ = StartingAt($2, CompileNew($3, $4, true)); }
  ;

minus_sign
  : '-'  { $$ = CurrentTokenMark(); }
  ;

raise_event_expression
  : RaiseEvent IDENTIFIER argument_list_opt       { $$ = CompileRaiseEvent($2, $3, kRequireFunctionResult); }
  | Call RaiseEvent IDENTIFIER argument_list_opt  { $$ = CompileRaiseEvent($3, $4, kOptionalFunctionResult); }
  ;

/* Statements and blocks */

simple_statement
  : exit_statement
  | continue_statement
  | goto_statement
  | call_statement            { $$ = FinalizeTemporaries($1); }
  | return_statement
  | redim_statement           { $$ = FinalizeTemporaries($1); }
  | raise_statement
  | assignment                { $$ = FinalizeTemporaries($1); }
  | call_keyword_statement    { $$ = FinalizeTemporaries($1); }
  | raise_event_statement     { $$ = FinalizeTemporaries($1); }
  | Break                     { $$ = CompileBreakStatement(); }
  | add_handler_statement
  | remove_handler_statement
  ;

statement
  : simple_statement EOL     { $$ = CompileDebugEntry($1); }
  | dim_statement            { $$ = FinalizeTemporaries($1); }
  | const_declaration
  | do_statement
  | for_statement
  | while_statement
  | if_statement
  | select_statement
  | try_statement
  | label_statement          { $$ = CompileDebugEntry($1); }
  | pragma_line
  | conditional_if_line
  | conditional_else_line
  | conditional_elseif_line
  | conditional_endif_line
  | declare_statement
  ;

block
  : { $$ = nullptr; OpenBlockScope(); } statements_opt  { $$ = CompileStatementBlock($2); }
  ;

statements_opt
  : %empty  { $$ = nullptr; }
  | statements  { $$ = $1; CHECK(); }
  ;

statements
  : statement              { $$ = $1; CHECK(); }
  | error                  { $$ = nullptr; }
  | statements statement   { $$ = ConcatenateCode($1, $2); }
  | statements error       { $$ = $1; }
  ;

/* Simple statements */

assignment
  : IDENTIFIER argument_list_opt ASSIGN expression
      { $$ = CompileLookup($1, $2, $4, kProhibitFunctionResult, ErrorCode::UndefinedIdentifier, false); }
  | reference '.' IDENTIFIER argument_list_opt ASSIGN expression
      { $$ = CompileScopeLookup($1, $3, $4, $6, kProhibitFunctionResult); }
  ;

exit_statement
  : Exit                        { $$ = CompileExit(kAnyBlock, nullptr); }
  | Exit Do                     { $$ = CompileExit(kDoBlock, nullptr); }
  | Exit While                  { $$ = CompileExit(kWhileBlock, nullptr); }
  | Exit For loop_variable_opt  { $$ = CompileExit(kForBlock, $3); }
  | Exit Function               { $$ = CompileExit(kFunctionBlock, nullptr); }
  | Exit Sub                    { $$ = CompileExit(kSubBlock, nullptr); }
  ;

continue_statement
  : Continue                        { $$ = CompileContinue(kAnyBlock, nullptr); }
  | Continue Do                     { $$ = CompileContinue(kDoBlock, nullptr); }
  | Continue While                  { $$ = CompileContinue(kWhileBlock, nullptr); }
  | Continue For loop_variable_opt  { $$ = CompileContinue(kForBlock, $3); }
  ;

label_statement
  : IDENTIFIER ':' EOL  { $$ = CompileLabel($1); }
  ;

goto_statement
  : GoTo IDENTIFIER  { $$ = CompileGoTo($2); }
  ;

return_statement
  : Return expression_opt  { $$ = CompileReturn($2); }
  ;

redim_statement
  : Redim IDENTIFIER argument_list
      { $$ = CompileRedim(CompileLookup($2, nullptr, nullptr, kRequireFunctionResult, ErrorCode::UndefinedIdentifier, false), $3); }
  | Redim reference '.' IDENTIFIER argument_list
      { $$ = CompileRedim(CompileScopeLookup($2, $4, nullptr, nullptr, kRequireFunctionResult), $5); }
  ;

call_statement
  : IDENTIFIER expression_list_opt
      { $$ = CompileLookup($1, $2, nullptr, kProhibitFunctionResult, ErrorCode::UndefinedIdentifier, false); }
  | reference '.' IDENTIFIER expression_list_opt
      { $$ = CompileScopeLookup($1, $3, $4, nullptr, kProhibitFunctionResult); }
  ;

raise_statement
  : Raise expression  { $$ = CompileRaise($2); }
  ;

call_keyword_statement
  : Call IDENTIFIER expression_list_opt
      { $$ = CompileCallStatement(CompileLookup($2, $3, nullptr, kOptionalFunctionResult, ErrorCode::None, true)); }
  | Call reference '.' IDENTIFIER expression_list_opt
      { $$ = CompileCallStatement(CompileScopeLookup($2, $4, $5, nullptr, kOptionalFunctionResult)); }
  ;

raise_event_statement
  : RaiseEvent IDENTIFIER expression_list_opt       { $$ = CompileRaiseEvent($2, $3, kProhibitFunctionResult); }
  | Call RaiseEvent IDENTIFIER expression_list_opt  { $$ = CompileRaiseEvent($3, $4, kOptionalFunctionResult); }
  ;

add_handler_statement
  : AddHandler reference '.' IDENTIFIER ',' expression  { $$ = CompileAddRemoveHandler($2, $4, $6, true); }
  | AddHandler IDENTIFIER ',' expression  { $$ = CompileAddRemoveHandler(CompileSelf(), $2, $4, true); }
  ;

remove_handler_statement
  : RemoveHandler reference '.' IDENTIFIER ',' expression  { $$ = CompileAddRemoveHandler($2, $4, $6, false); }
  | RemoveHandler IDENTIFIER ',' expression  { $$ = CompileAddRemoveHandler(CompileSelf(), $2, $4, false); }
  ;

/* If */

if_statement
  : block_if
  | single_line_if
  ;

block_if
  : If expression then_opt EOL
      { $$ = CompileIf($2); }
    block elseif_blocks_opt else_block_opt end_if_line EOL
      { $$ = CompileEndIf($2, $5, $6, $7, $8); ReportMissingEnd($9, $5, ErrorCode::IfMissingEndIf); }
  ;

single_line_if
  : If expression then_opt simple_statement single_line_else_opt EOL
      { $$ = CompileSingleLineIf($2, $4, $5); }
  ;

then_opt
  : %empty  { $$ = nullptr; ErrorAtCurrentLine(ErrorCode::IfWithoutThen); }
  | Then
  ;

single_line_else_opt
  : %empty  { $$ = nullptr; }
  | single_line_else
  ;

single_line_else
  : Else simple_statement  { $$ = $2; }
  ;

end_if_line
  : End If        { $$ = $1; }
  | End Sub       { $$ = nullptr; }
  | End Function  { $$ = nullptr; }
  | End Select    { $$ = nullptr; }
  | End Try       { $$ = nullptr; }
  | End
  ;

else_block
  : Else EOL block  { $$ = $3; }
  ;

else_block_opt
  : %empty  { $$ = nullptr; }
  | else_block
  ;

elseif_block
  : ElseIf expression then_opt EOL block  { $$ = CompileElseIf($2, $5); }
  ;

elseif_blocks_opt
  : %empty  { $$ = nullptr; }
  | elseif_blocks
  ;

elseif_blocks
  : elseif_block
  | elseif_blocks elseif_block  { $$ = ConcatenateCode($1, $2); }
  ;

/* Select Case */

select_statement
  : select_head case_blocks_opt end_select_line EOL
      { $$ = CompileEndSelect($1, $2); ReportMissingEnd($3, $1, ErrorCode::SelectMissingEndSelect); }
  ;

end_select_line
  : End Select    { $$ = $1; }
  | End If        { $$ = nullptr; }
  | End Sub       { $$ = nullptr; }
  | End Function  { $$ = nullptr; }
  | End Try       { $$ = nullptr; }
  | End
  ;

case_blocks_opt
  : %empty  { $$ = nullptr; }
  | case_blocks
  ;

case_blocks
  : case_block
  | case_blocks case_block  { $$ = ConcatenateCode($1, $2); }
  ;

case_block
  : Case case_tests EOL
      { $$ = OpenCaseBlock(); }
    block
      { $$ = CompileCase($2, $4, $5); }
  | Case Else EOL
      { $$ = OpenCaseBlock(); }
    block
      { $$ = CompileCaseElse($4, $5); }
  | Else EOL
      { $$ = OpenCaseBlock(); }
    block
      { $$ = CompileCaseElse($3, $4); }
  ;

case_tests
  : case_test
  | case_tests ',' case_test  { $$ = CompileOrOperation($1, $3); }
  ;

case_test
  : Is '>' expression  { $$ = CompileBinop(PeekSelectExpr(), '>', $3); }
  | Is '<' expression  { $$ = CompileBinop(PeekSelectExpr(), '<', $3); }
  | Is '=' expression  { $$ = CompileBinop(PeekSelectExpr(), '=', $3); }
  | Is GE expression   { $$ = CompileBinop(PeekSelectExpr(), kOperatorGE, $3); }
  | Is LE expression   { $$ = CompileBinop(PeekSelectExpr(), kOperatorLE, $3); }
  | Is NE expression   { $$ = CompileBinop(PeekSelectExpr(), kOperatorNE, $3); }
  | IsA type_name      { $$ = CompileIsA(PeekSelectExpr(), $2); }
  | expression To expression
      { $$ = CompileAndOperation(CompileBinop(PeekSelectExpr(), kOperatorGE, $1), CompileBinop(PeekSelectExpr(), kOperatorLE, $3)); }
  | expression         { $$ = CompileBinop(PeekSelectExpr(), '=', $1); }
  ;

select_head
  : Select Case expression EOL  { $$ = CompileSelectCase($3); }
  ;

/* Loops */

for_statement
  : For
      { $$ = nullptr; OpenForScope(); }
    for_loop
      { $$ = $3; }
      { $$ = CompileStatementBlock($3); CloseForScope(); }
  ;

for_loop
  : for_to_loop
  | for_downto_loop
  | for_each_loop
  ;

for_to_loop
  : IDENTIFIER '=' expression To expression step_opt EOL
      { $$ = CompileForLoop($1, $3); }
    block next_line loop_variable_opt EOL
      { $$ = CompileNext($1, $8, false, $5, $6, $9, $11); ReportMissingEnd($10, $8, ErrorCode::ForMissingNext); }
  | IDENTIFIER As type_name '=' expression To expression step_opt EOL
      { $$ = CompileDeclaration($1, $3, nullptr); }
      { $$ = CompileForLoop($1, $5); }
    block next_line loop_variable_opt EOL
      { $$ = CompileNext($1, $11, false, $7, $8, $12, $14); ReportMissingEnd($13, $11, ErrorCode::ForMissingNext); }
  ;

for_downto_loop
  : IDENTIFIER '=' expression DownTo expression step_opt EOL
      { $$ = CompileForLoop($1, $3); }
    block next_line loop_variable_opt EOL
      { $$ = CompileNext($1, $8, true, $5, $6, $9, $11); ReportMissingEnd($10, $8, ErrorCode::ForMissingNext); }
  | IDENTIFIER As type_name '=' expression DownTo expression step_opt EOL
      { $$ = CompileDeclaration($1, $3, nullptr); }
      { $$ = CompileForLoop($1, $5); }
    block next_line loop_variable_opt EOL
      { $$ = CompileNext($1, $11, true, $7, $8, $12, $14); ReportMissingEnd($13, $11, ErrorCode::ForMissingNext); }
  ;

for_each_loop
  : Each IDENTIFIER In expression EOL
      { $$ = CompileForEachLoop($2, $4); }
    block next_line loop_variable_opt EOL
      { $$ = CompileNextEachLoop($2, $4, $6, $7, $9); ReportMissingEnd($8, $6, ErrorCode::ForMissingNext); }
  | Each IDENTIFIER As type_name In expression EOL
      { $$ = nullptr; CompileDeclaration($2, $4, nullptr); }
      { $$ = CompileForEachLoop($2, $6); }
    block next_line loop_variable_opt EOL
      { $$ = CompileNextEachLoop($2, $6, $9, $10, $12); ReportMissingEnd($11, $9, ErrorCode::ForMissingNext); }
  ;

next_line
  : Next
  | misplaced_end
  ;

step_opt
  : %empty           { $$ = nullptr; }
  | Step expression  { $$ = $2; }
  ;

loop_variable_opt
  : %empty  { $$ = nullptr; }
  | IDENTIFIER
  ;

while_statement
  : While expression EOL
      { $$ = CompileWhileLoop($2); }
    block wend_line EOL
      { $$ = CompileWend($2, $4, $5); ReportMissingEnd($6, $4, ErrorCode::WhileMissingWend); }
  ;

wend_line
  : Wend
  | misplaced_end
  ;

do_statement
  : Do until_clause_opt EOL
      { $$ = CompileDoLoop($2); }
    block loop_line until_clause_opt EOL
      { $$ = CompileLoopUntil($2, $4, $5, $7); ReportMissingEnd($6, $4, ErrorCode::DoMissingLoop); }
  ;

loop_line
  : Loop
  | misplaced_end
  ;

until_clause
  : Until expression  { $$ = $2; }
  ;

until_clause_opt
  : %empty  { $$ = nullptr; }
  | until_clause
  ;

misplaced_end
  : End           { $$ = nullptr; }
  | End Sub       { $$ = nullptr; }
  | End Function  { $$ = nullptr; }
  | End If        { $$ = nullptr; }
  | End Select    { $$ = nullptr; }
  | End Try       { $$ = nullptr; }
  ;

/* Try */

end_try_line
  : End Try       { $$ = $1; }
  | End Select    { $$ = nullptr; }
  | End If        { $$ = nullptr; }
  | End Sub       { $$ = nullptr; }
  | End Function  { $$ = nullptr; }
  | End
  ;

try_statement
  : Try EOL
      { $$ = CompileTry(); }
    block catch_blocks finally_block_opt end_try_line EOL
      { $$ = CompileEndTry($3, ConcatenateCode($4, ConcatenateCode($5, $6))); ReportMissingEnd($7, $3, ErrorCode::TryMissingEndTry); }
  ;

/* Directives */

pragma_line
  : "#pragma" IDENTIFIER pragma_argument EOL  { $$ = CompilePragma($2, $3); }
  ;

pragma_argument
  : %empty                                         { $$ = nullptr; }
  | True                                           { $$ = Int32Value(1); }
  | False                                          { $$ = nullptr; }
  | IDENTIFIER ',' STRING_LITERAL ',' STRING_LITERAL  { $$ = nullptr; }
  | IDENTIFIER ',' IDENTIFIER ',' STRING_LITERAL      { $$ = nullptr; }
  | IDENTIFIER
  | Me                                             { $$ = Identifier("me"); }
  | '(' STRING_LITERAL ')'                         { $$ = $2; }
  | STRING_LITERAL
  ;

simple_statement_opt
  : %empty  { $$ = nullptr; }
  | simple_statement
  ;

conditional_if_condition
  : expression
  | expression Then  { $$ = CompileConditionalIfStatement($1, $2); }
  ;

conditional_if_line
  : "#if" conditional_if_condition simple_statement_opt EOL  { $$ = CompileConditionalIf($2, $3); }
  ;

conditional_elseif_line
  : "#ElseIf" expression then_keyword_opt EOL  { $$ = nullptr; CompileConditionalElseIf($2); }
  ;

then_keyword_opt
  : %empty  { $$ = nullptr; }
  | Then
  ;

conditional_else_line
  : "#else" EOL  { $$ = nullptr; CompileConditionalElse(); }
  ;

conditional_endif_line
  : "#endif" EOL  { $$ = nullptr; CompileConditionalEndIf(); }
  ;

%%

#undef yyparse
int korvel::yyparse() { return kvgrammarparse(); }
