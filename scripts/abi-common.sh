# Shared by scripts/abi-baseline.sh and scripts/checks/abi.sh (sourced).

# Only what the public headers declare counts; locations and paths are left out so that the
# recorded file does not change with the checkout's place.
abi_dw_options=(--drop-private-types --no-show-locs --no-corpus-path --no-comp-dir-path)

abi_dump() {  # abi_dump LIBRARY HEADERS-DIR OUT (the sources' paths relative to the tree)
  local tree
  tree=$(cd "$2/.." && pwd)
  abidw "${abi_dw_options[@]}" --headers-dir "$2" --out-file "$3.raw" "$1" || return 1
  abi_bind_declarations "$3.raw" | sed "s|path='$tree/|path='|" > "$3" && rm -f "$3.raw"
}

# abidw 2.2 keeps only the first DWARF description of a function, and when that is the
# declaration that a calling unit holds rather than the definition, the function is left without
# its ELF symbol and so outside every comparison (a quarter of the exported functions: all that
# the library calls itself). The declaration carries the same header types, so it is bound to
# its symbol here, as the definition would have been.
abi_bind_declarations() {  # abi_bind_declarations ABI-FILE: the corrected XML on stdout
  awk '
    /<elf-function-symbols>/ { in_symbols = 1 }
    /<\/elf-function-symbols>/ { in_symbols = 0 }
    in_symbols && /<elf-symbol / {
      match($0, /name=\x27[^\x27]*\x27/); name = substr($0, RSTART + 6, RLENGTH - 7)
      match($0, /version=\x27[^\x27]*\x27/); version = substr($0, RSTART + 9, RLENGTH - 10)
      symbol[name] = version == "" ? name : name "@@" version
    }
    /^    <function-decl name=\x27/ && !/elf-symbol-id=/ {
      match($0, /name=\x27[^\x27]*\x27/); name = substr($0, RSTART + 6, RLENGTH - 7)
      if ((name in symbol) && !(name in bound)) {
        bound[name] = 1
        sub(/name=\x27[^\x27]*\x27/, "& mangled-name=\x27" name "\x27")
        sub(/>$/, " elf-symbol-id=\x27" symbol[name] "\x27>")
      }
    }
    { print }' "$1"
}

abi_counts() {  # abi_counts ABI-FILE: "N of N functions, N of N variables described"
  local f=$1
  echo "$(grep -c '<function-decl .*elf-symbol-id=' "$f") of" \
    "$(awk '/<elf-function-symbols>/,/<\/elf-function-symbols>/' "$f" | grep -c '<elf-symbol ') functions," \
    "$(grep -c '<var-decl .*elf-symbol-id=' "$f") of" \
    "$(awk '/<elf-variable-symbols>/,/<\/elf-variable-symbols>/' "$f" | grep -c '<elf-symbol ') variables described"
}
