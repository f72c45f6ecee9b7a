#!/bin/sh
# accounts.sh GROUP USER [PREFIX]: makes the settings' system group and the
# service's own system user in it, where missing (scripts/run-service.sh
# runs the service as that user when no user called it through sudo).
# PREFIX names another root whose etc/ holds the account files.
set -u
group=$1
user=$2
prefix=${3-}

known() { # database name
  if [ -n "$prefix" ]; then
    grep -q "^$2:" "$prefix/etc/$1"
  else
    getent "$1" "$2" >/dev/null
  fi
}

if ! known group "$group"; then
  groupadd ${prefix:+--prefix "$prefix"} --system "$group" || { echo "cannot create the group $group" >&2; exit 1; }
  echo "Created the group $group"
fi
if ! known passwd "$user"; then
  useradd ${prefix:+--prefix "$prefix"} --system --gid "$group" --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin --comment "touch board service" "$user" \
    || { echo "cannot create the user $user" >&2; exit 1; }
  echo "Created the user $user in the group $group"
fi
