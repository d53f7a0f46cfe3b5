# A private apt: its own configuration, lists, cache and (empty) status, with
# the machine's own source lines, so nothing in /etc/apt or /var/lib/dpkg
# changes (sourced by the cross scripts).
#   private_apt DIR deb|deb-src [ARCH]    then: APT_CONFIG=DIR/apt.conf apt-get ...
private_apt() {
  local dir=$1 type=$2 arch=${3:-}
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d" "$dir/preferences.d"
  : >"$dir/status"
  : >"$dir/empty.list"
  local archs=""
  [ -n "$arch" ] && archs="\nArchitectures: $arch"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E "s/^Types:.*/Types: $type$archs/" /etc/apt/sources.list.d/debian.sources \
      >"$dir/sources.list.d/private.sources"
  else
    local opts=""
    [ -n "$arch" ] && opts="[arch=$arch] "
    sed -n -E "s/^deb(-src)? +(\[[^]]*\] +)?/$type $opts/p" /etc/apt/sources.list >"$dir/sources.list.d/private.list"
  fi
  {
    [ -n "$arch" ] && printf 'APT::Architecture "%s";\nAPT::Architectures { "%s"; };\n' "$arch" "$arch"
    cat <<EOC
APT::Install-Recommends "false";
Dir::State::status "$dir/status";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
Dir::Etc::SourceList "$dir/empty.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::Etc::Preferences "$dir/empty.list";
Dir::Etc::PreferencesParts "$dir/preferences.d";
EOC
  } >"$dir/apt.conf"
}
