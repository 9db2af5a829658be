#!/usr/bin/env bash
# Cross-compiles the safe move's contract test with the Windows form and runs it under Wine, in a
# fresh Wine prefix with three more drives: E: a second volume, F: a full one, G: a read-only
# one. They are small file systems mounted in a mount namespace of this run's own, which takes
# them away when it ends; where no namespace can be had (not root), E: is a folder on /dev/shm
# and the rows that need F: and G: are skipped. Usage: run_under_wine.sh SOURCE_DIR OUTPUT_DIR
if [ -z "${PINDLE_OWN_MOUNTS:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
  PINDLE_OWN_MOUNTS=1 exec unshare --mount --propagation private "$0" "$@"
fi
source "$(dirname "$0")/../support/wine.sh"

source_dir=$1
output_dir=$2
wine_compile "$source_dir/src/safemove" "$output_dir/safe_move_contract_test.exe" \
  "$source_dir/tests/safemove/safe_move_contract_test.cpp" \
  "$source_dir/src/safemove/win/SafeMove.cpp" "$source_dir/src/safemove/CopyFinishedHook.cpp" \
  "$source_dir/src/safemove/RemoteFolderSeam.cpp"

wine_prefix
volumes=$(mktemp -d "${TMPDIR:-/tmp}/pindle-volumes.XXXXXX")
mkdir "$volumes/other" "$volumes/full" "$volumes/read-only"
drives=(- - -)
if [ -n "${PINDLE_OWN_MOUNTS:-}" ]; then
  mount -t tmpfs -o size=64m tmpfs "$volumes/other" && drives[0]='E:\'
  mount -t tmpfs -o size=256k tmpfs "$volumes/full" && drives[1]='F:\'
  mount -t tmpfs -o ro,size=64k tmpfs "$volumes/read-only" && drives[2]='G:\'
else
  rmdir "$volumes/other"
  ln -s "$(mktemp -d /dev/shm/pindle-volume.XXXXXX)" "$volumes/other"
  drives[0]='E:\'
fi
wine_map_drive e "$volumes/other"
wine_map_drive f "$volumes/full"
wine_map_drive g "$volumes/read-only"

status=0
wine_run "$output_dir/safe_move_contract_test.exe" "${drives[@]}" || status=$?
if [ -n "${PINDLE_OWN_MOUNTS:-}" ]; then
  umount "$volumes/other" "$volumes/full" "$volumes/read-only"
else
  rm -rf "$(readlink "$volumes/other")"
fi
rm -rf "$volumes"
exit "$status"
