file(REMOVE_RECURSE
  "libbootshow_host.a"
)
