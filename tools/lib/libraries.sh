# The libraries a program takes along: what it asks for beyond what the
# system it runs on provides, and what those ask for in turn. The ports'
# shared objects and Windows' DLLs alike. Sourced.

# walk_libraries FILE NEEDS PROVIDED SHIP [ARG...]: ships each library FILE
# asks for, then each one those ask for, once: `NEEDS F` prints the names
# file F asks for, one a line; `PROVIDED NAME F` succeeds for a name the
# system has; `SHIP NAME F ARG...` puts that library in place and prints the
# file it put there, which is walked in turn. Prints the names shipped, in the order
# met; fails where a step fails.
walk_libraries() {
  local todo=$1 needs=$2 provided=$3 ship=$4 nl file names name copy shipped
  shift 4
  nl='
'
  shipped=$nl
  while [ -n "$todo" ]; do
    file=${todo%%"$nl"*}
    case $todo in *"$nl"*) todo=${todo#*"$nl"} ;; *) todo= ;; esac
    names=$("$needs" "$file") || return 1
    for name in $names; do
      case $shipped in *"$nl$name$nl"*) continue ;; esac
      "$provided" "$name" "$file" && continue
      copy=$("$ship" "$name" "$file" "$@") || return 1
      shipped=$shipped$name$nl
      todo=${todo:+$todo$nl}$copy
      echo "$name"
    done
  done
}
