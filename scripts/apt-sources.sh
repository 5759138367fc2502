# Sourced: debian_source_entries reads `apt-cache policy` and prints deb-src entries (deb822) for the package
# sources that Debian itself publishes (their Release files say o=Debian), never for a third party's.
debian_source_entries() {
  awk '
    / [0-9]+ [a-z]+:\/\/[^ ]+ [^ ]+ [^ ]+ Packages$/ { uri = $2; where = $3; next }
    uri != "" && /^ +release / {
      if ($0 ~ /[ ,]o=Debian(,|$)/) {
        n = split(where, part, "/")
        component = part[n]
        suite = substr(where, 1, length(where) - length(component) - 1)
        key = uri " " suite
        if (!(key in components)) order[++count] = key
        if (index(" " components[key] " ", " " component " ") == 0)
          components[key] = components[key] (components[key] == "" ? "" : " ") component
      }
      uri = ""
    }
    END {
      for (i = 1; i <= count; i++) {
        split(order[i], f, " ")
        if (i > 1) print ""
        print "Types: deb-src"
        print "URIs: " f[1]
        print "Suites: " f[2]
        print "Components: " components[order[i]]
        print "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
      }
    }'
}
