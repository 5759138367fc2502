#!/usr/bin/env bash
# debian_source_entries: deb-src entries for Debian's own package sources only, one per archive and suite with
# all of its components; a third party's sources are left out.
source "$(dirname "$0")/test-lib.sh"
source "$scripts/apt-sources.sh"
policy=' 100 /var/lib/dpkg/status
     release a=now
 500 https://deb.nodesource.com/node_20.x nodistro/main amd64 Packages
     release o=NodeSource,n=nodistro,l=NodeSource,c=main,b=amd64
     origin deb.nodesource.com
 500 http://mirror.example/debian-security bookworm-security/main amd64 Packages
     release v=12,o=Debian,a=oldstable-security,n=bookworm-security,l=Debian-Security,c=main,b=amd64
     origin mirror.example
 500 http://mirror.example/debian bookworm/contrib amd64 Packages
     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=contrib,b=amd64
     origin mirror.example
 500 http://mirror.example/debian bookworm/main amd64 Packages
     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=main,b=amd64
     origin mirror.example
 500 http://mirror.example/debian bookworm/main i386 Packages
     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=main,b=i386
     origin mirror.example
 500 https://packages.example.com/apt stable/main amd64 Packages
     release o=Debian Derivative Corp,c=main,b=amd64
     origin packages.example.com
Pinned packages:'
want='Types: deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: contrib main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
got=$(debian_source_entries <<<"$policy")
[ "$got" = "$want" ] || fail "entries:
$got"
[ -z "$(debian_source_entries </dev/null)" ] || fail "entries without any package source"
echo "apt_sources_test: passed"
