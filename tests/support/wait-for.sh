# Sourced by the session scripts of the tests.
#   wait_for TIMEOUT CMD...  runs CMD until it succeeds (status 0) or TIMEOUT
#                            seconds pass (status 1), looking every 0.1 s.
wait_for() {
  local timeout=$1 deadline
  shift
  deadline=$(( $(date +%s) + timeout ))
  until "$@"; do
    (( $(date +%s) < deadline )) || return 1
    sleep 0.1
  done
}
