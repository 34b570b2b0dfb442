#!/usr/bin/env bash
# The manual pages: groff reads each without a warning, and each page's
# OPTIONS name every option that its program's --help prints, which -h
# prints too.
#   tests/man_pages_test.sh MAN-DIR CORVALEN CORVALEN-FRAME
set -euo pipefail
man_dir=${1:?usage: man_pages_test.sh MAN-DIR CORVALEN CORVALEN-FRAME}
fail() {
  echo "manual pages: FAILED: $*" >&2
  exit 1
}

# Each program with its page.
cases=("${2:?}" corvalen.1
       "${3:?}" corvalen-frame.1)
options_seen=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  program=${cases[i]} name=${cases[i + 1]}
  page=$man_dir/$name
  [[ -f "$page" ]] || fail "no page $page"

  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $name: $warnings"
  [[ -z "$warnings" ]] || fail "groff warns on $name: $warnings"

  help=$("$program" --help) || fail "${program##*/} --help failed"
  short=$("$program" -h) || fail "${program##*/} -h failed"
  [[ "$short" == "$help" ]] || fail "${program##*/} -h does not print what --help prints"

  # The options as --help writes them: after a space, a comma, '[' or '|'.
  options=$(grep -oE '(^|[ ,[|])--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
  [[ -n "$options" ]] || fail "${program##*/} --help names no option"
  # The page's OPTIONS section as man shows it: from its heading to the next.
  section=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null | sed -n '/^OPTIONS$/,/^[A-Z]/p')
  [[ -n "$section" ]] || fail "$name has no OPTIONS section"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$section" ||
      fail "$name does not describe $option, which ${program##*/} --help prints"
    options_seen=$((options_seen + 1))
  done
done
echo "manual pages: $((${#cases[@]} / 2)) pages without a groff warning, $options_seen options of --help described"
