file(REMOVE_RECURSE
  "libbootshow_system.a"
)
