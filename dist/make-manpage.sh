#!/bin/sh
# make-manpage.sh BINARY OUT: the manual page, with the options and commands the program itself lists.
set -eu
bin=$1
out=$2
version=$("$bin" --version | sed 's/.* //')
{
  printf '.TH SKILLWRIGHT 1 "" "Skillwright %s" "User Commands"\n' "$version"
  printf '.SH NAME\nskillwright \\- training companion for EVE Online characters\n'
  printf '.SH SYNOPSIS\n.B skillwright\n[\\fIOPTIONS\\fR] [\\fICOMMAND\\fR [\\fIARGS\\fR...]]\n'
  printf '.SH DESCRIPTION\n'
  printf 'Skillwright keeps the characters of every registered game account and computes their training\n'
  printf 'live. Without a command it opens its main window (or runs headless as a service with\n.BR \\-\\-headless ,\n'
  printf 'or when there is no display). With a command it starts headless, does that one thing, and ends.\n'
  printf '.PP\nThe application folder (settings, character data, logs, exports) is the one given with\n.BR \\-\\-appdir ;\n'
  printf 'an installed program otherwise uses\n.IR $XDG_DATA_HOME/skillwright .\n'
  printf '.SH OPTIONS AND COMMANDS\n.nf\n'
  QT_QPA_PLATFORM=offscreen "$bin" --help | sed -e '1d' -e 's/\\/\\\\/g' -e 's/^\./\\\&./' -e 's/^-/\\-/'
  printf '.fi\n'
  printf '.SH FILES\n.TP\n.I $XDG_DATA_HOME/skillwright/settings.dat\nthe settings of an installed program\n'
  printf '.TP\n.I PREFIX/share/skillwright/data\nthe shipped skill database and text catalogues\n'
} > "$out"
