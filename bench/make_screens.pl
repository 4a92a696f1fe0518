#!/usr/bin/perl
# Writes COUNT drawn screens into DIR, named PREFIX, a five-digit number and
# SUFFIX: each is the test card with its attributes turned round by a different
# amount and one band of its bitmap inverted, so every file differs and packs as
# a picture does. (Random bytes pack like nothing real and would measure zlib's
# worst case instead.)
# Usage: make_screens.pl DIR COUNT PREFIX SUFFIX TESTCARD
use strict;
use warnings;
my ($dir, $count, $prefix, $suffix, $card) = @ARGV;
open(my $in, "<:raw", $card) or die "$card: $!";
local $/;
my $screen = <$in>;
close $in;
for my $i (0 .. $count - 1) {
  my $bitmap = substr($screen, 0, 6144);
  my $band = ($i * 256) % 6144;
  substr($bitmap, $band, 256) = ~substr($bitmap, $band, 256);
  my $turn = $i % 768;
  my $attrs = substr($screen, 6144);
  $attrs = substr($attrs, $turn) . substr($attrs, 0, $turn);
  my $name = sprintf("%s/%s%05d%s", $dir, $prefix, $i, $suffix);
  open(my $out, ">:raw", $name) or die "$name: $!";
  print $out $bitmap, $attrs;
  close $out;
}
