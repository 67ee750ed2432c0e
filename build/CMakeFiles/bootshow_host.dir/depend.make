# Empty dependencies file for bootshow_host.
# This may be replaced when dependencies are built.
