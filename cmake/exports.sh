#!/bin/sh
# exports.sh LIB LIST [--update]: compares the dynamic symbols LIB defines
# with the checked-in LIST (demangled, sorted). Weak instantiations of the
# standard library are not ours and are left out.
set -eu
lib=$1 list=$2
actual=$(nm -D --defined-only -C "$lib" | cut -c18- |
  grep -Ev '^[WVu] ([a-z_ ]+ )?(std::|__gnu_cxx::|(typeinfo|typeinfo name|vtable|VTT|construction vtable) for (std::|__gnu_cxx::))' |
  grep -Ev '^[A-Za-z] (_init|_fini|_edata|_end|__bss_start|__odr_asan[._].*)$' |
  cut -c3- | LC_ALL=C sort -u)
if [ "${3:-}" = "--update" ]; then
  printf '%s\n' "$actual" > "$list"
  exit 0
fi
if [ "$actual" = "$(LC_ALL=C sort -u "$list")" ]; then
  exit 0
fi
echo "exported symbols of $lib differ from $list (< expected, > actual):"
printf '%s\n' "$actual" | diff "$list" - || true
echo "if the change is wanted: cmake/exports.sh $lib $list --update"
exit 1
