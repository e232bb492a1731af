# Sourced by the render checks once `out` is set: makes the output folder, a private
# LibreOffice profile (so parallel runs do not collide) removed on exit, and to_pdf.
mkdir -p "$out"
profile=$(mktemp -d /tmp/scorvane_lo_profile.XXXXXX)
trap 'rm -rf "$profile"' EXIT

# to_pdf FILE...: each FILE printed to a PDF in $out by one headless LibreOffice run.
to_pdf() {
  soffice -env:UserInstallation=file://"$profile" --headless --convert-to pdf --outdir "$out" \
    "$@" >/dev/null 2>&1
}
