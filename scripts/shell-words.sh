# Sourced by the scripts that print a command to paste or a command line to read.

# shell_words <word>...: the words in one line that a shell reads back as those words, whatever they hold
# (a folder "/srv/Control Room" stays one word): a word of plain characters as it is, any other in single
# quotes, a single quote in it closed, escaped and opened again.
shell_words() {
  local word quoted=()
  for word in "$@"; do
    if [[ -n "$word" && "$word" != *[!A-Za-z0-9_./:=@%+,-]* ]]; then
      quoted+=("$word")
    else
      quoted+=("'${word//\'/\'\\\'\'}'")
    fi
  done
  printf '%s' "${quoted[*]}"
}
