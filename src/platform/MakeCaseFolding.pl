#!/usr/bin/perl
# Writes CaseFolding.def from the Unicode data of the Perl that runs it:
#   perl src/platform/MakeCaseFolding.pl > src/platform/CaseFolding.def
use strict;
use warnings;
use Unicode::UCD qw(casefold charinfo);

my $version = Unicode::UCD::UnicodeVersion();
print <<"HEAD";
// The simple case foldings of the Basic Multilingual Plane, from Unicode $version, written by
// MakeCaseFolding.pl. Rows are ordered by the first column. Of the rows that fold to one value,
// the one marked as capital holds that value's simple upper case; a value without such a row
// has no upper case of its own (U+00DF). Rows that fold a small letter to a capital (the
// Cherokee syllables) are left out.
//
// CASE_FOLDING(character, folded, is capital)
HEAD
for my $c (0 .. 0xFFFF) {
  my $f = casefold($c) or next;
  my $m = $f->{simple};
  next unless defined $m && length $m;
  $m = hex $m;
  next if $m > 0xFFFF || $m == $c;
  next if charinfo($m)->{category} eq 'Lu';
  my $upper = charinfo($m)->{upper};
  my $capital = defined $upper && length $upper && hex($upper) == $c ? 1 : 0;
  printf "CASE_FOLDING(0x%04X, 0x%04X, %d)\n", $c, $m, $capital;
}
