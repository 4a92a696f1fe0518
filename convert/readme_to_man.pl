#!/usr/bin/perl
# Makes the manual page mirn-convert.1 from the README's "mirn-convert" section,
# so that the page and the README never say different things.
# Usage: perl readme_to_man.pl README.md VERSION > mirn-convert.1
use strict;
use warnings;

my ($readme, $version) = @ARGV;
open(my $in, '<:encoding(UTF-8)', $readme) or die "$readme: $!";
my @lines = <$in>;
close $in;
chomp @lines;

my ($start) = grep { $lines[$_] eq '## mirn-convert' } 0 .. $#lines;
die "no mirn-convert section in $readme\n" unless defined $start;
my $end = $start + 1;
$end++ while $end <= $#lines && $lines[$end] !~ /^## /;
my @section = @lines[$start + 1 .. $end - 1];

# Escapes roff's own characters, then turns the README's inline marks into fonts.
sub inline {
  my ($text) = @_;
  $text =~ s/\\/\\e/g;
  $text =~ s/-/\\-/g;
  $text =~ s/\\\|/|/g;
  $text =~ s/`([^`]*)`/\\fB$1\\fR/g;
  $text =~ s/\*\*([^*]*)\*\*/\\fB$1\\fR/g;
  return $text;
}

# A line that roff would read as a request must not start with a dot or quote.
sub guard {
  my ($text) = @_;
  return $text =~ /^[.']/ ? "\\&$text" : $text;
}

binmode(STDOUT, ':encoding(UTF-8)');
print ".TH MIRN\\-CONVERT 1 \"\" \"mirn-convert $version\" \"User Commands\"\n";
my $i = 0;
my $paragraph = 0;
while ($i < @section) {
  my $line = $section[$i];
  if ($line =~ /^\*\*([A-Z ]+)\*\*$/) {
    print ".SH $1\n";
    $paragraph = 0;
  } elsif ($line =~ /^```/) {
    print ".PP\n.nf\n";
    for ($i++; $i < @section && $section[$i] !~ /^```/; $i++) {
      my $code = $section[$i];
      $code =~ s/\\/\\e/g;
      $code =~ s/-/\\-/g;
      print guard($code), "\n";
    }
    print ".fi\n";
    $paragraph = 0;
  } elsif ($line =~ /^\|/) {
    # A table: its header row names the columns; each row becomes a tagged paragraph.
    my @rows;
    for (; $i < @section && $section[$i] =~ /^\|/; $i++) {
      my $row = $section[$i];
      $row =~ s/\\\|/\x00/g;
      my @cells = map { s/\x00/|/gr } map { s/^\s+|\s+$//gr } split /\|/, $row;
      shift @cells;
      push @rows, \@cells;
    }
    $i--;
    my $header = shift @rows;
    shift @rows;  # the dashes under the header
    for my $row (@rows) {
      my ($tag, @rest) = @$row;
      print ".TP\n", guard(inline($tag)), "\n";
      my @parts;
      for my $c (1 .. $#$header) {
        my $cell = $rest[$c - 1] // '';
        next if $cell eq '';
        push @parts, $c == $#$header ? $cell : "$header->[$c]: $cell";
      }
      print guard(inline(join('; ', @parts))), "\n";
    }
    $paragraph = 0;
  } elsif ($line eq '') {
    $paragraph = 0;
  } else {
    print ".PP\n" unless $paragraph;
    $paragraph = 1;
    print guard(inline($line)), "\n";
  }
  $i++;
}
