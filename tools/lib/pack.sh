# Packs the release's archives, the same bytes from the same tree wherever
# and whenever they are packed: members sorted, modes fixed, every date
# SOURCE_DATE_EPOCH, which the builds date their programs by too. Sourced from
# the top of the tree, before anything is built.

# Every date is the last commit's, unless the caller names another.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

# pack_tar FOLDER ARCHIVE MEMBERS...: packs MEMBERS of FOLDER into the gzip
# tarball ARCHIVE, owned by root, with no name or date in gzip's header.
pack_tar() {
  local folder archive
  folder=$1 archive=$2
  shift 2
  chmod -R u=rwX,go=rX "$folder"
  mkdir -p "$(dirname "$archive")"
  tar -C "$folder" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$@" | gzip -9 -n >"$archive.part"
  mv "$archive.part" "$archive"
}

# pack_zip FOLDER ZIP: packs the folder korvel/ in FOLDER into the zip ZIP
# (an absolute path), in UTC, with no extra fields.
pack_zip() {
  find "$1/korvel" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  chmod -R u=rwX,go=rX "$1/korvel"
  rm -f "$2"
  mkdir -p "$(dirname "$2")"
  (cd "$1" && find korvel | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$2")
}
