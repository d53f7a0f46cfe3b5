# Installs the Debian packages a job needs (sourced by run.sh and the cross scripts).
#   ensure_packages PACKAGE...
# As root, missing packages are installed with apt-get; a package named
# NAME:ARCH adds that foreign architecture first. Otherwise the exact install
# line is printed and the job stops.
ensure_packages() {
  local missing=() architectures=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
    case "$package" in *:*) architectures+=("${package##*:}") ;; esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    local add_architectures=""
    for architecture in "${architectures[@]}"; do
      add_architectures+="sudo dpkg --add-architecture $architecture && "
    done
    echo "Missing packages. Install them with:" >&2
    echo "  ${add_architectures}sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  for architecture in "${architectures[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$architecture" || dpkg --add-architecture "$architecture"
  done
  echo "Installing: ${missing[*]}"
  # Another job may hold the package lock (a second checkout installing at
  # the same time): wait for it rather than fail.
  timeout 600 apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive timeout 1800 \
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
}
