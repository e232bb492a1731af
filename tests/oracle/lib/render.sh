# Sourced by the render checks once `out` is set: makes the output folder, a private
# LibreOffice profile (so parallel runs do not collide) removed on exit, and to_pdf.
# `own_out` set (a folder the check made for itself rather than one it was given) is
# removed on exit too.
mkdir -p "$out"
profile=$(mktemp -d /tmp/scorvane_lo_profile.XXXXXX)
trap 'rm -rf "$profile" ${own_out:+"$own_out"}' EXIT

# to_pdf FILE...: each FILE printed to a PDF in $out by one headless LibreOffice run.
to_pdf() {
  soffice -env:UserInstallation=file://"$profile" --headless --convert-to pdf --outdir "$out" \
    "$@" >/dev/null 2>&1
}
